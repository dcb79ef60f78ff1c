#pragma once

// An RF level in dBmV as dBm (75-ohm reference).
constexpr double ConvertDbmvToDbm(double dbmv)
{
    return dbmv - 48.7506;
}
