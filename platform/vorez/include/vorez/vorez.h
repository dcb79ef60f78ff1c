#pragma once
// The whole device-library interface.
#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>
#include <vorez/VzDevice.h>
#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzInpChannel.h>
#include <vorez/VzResult.h>
#include <vorez/VzStatistic.h>
#include <vorez/VzStreamSel.h>
#include <vorez/VzTsIpPars.h>
#include <vorez/VzVidStdInfo.h>
