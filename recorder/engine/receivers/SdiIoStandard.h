#pragma once
// The IO standards of the SDI kinds, whose detected sub-value is a video
// standard.

// SD, HD, 3G and 12G SDI.
bool IsSdiIoStandard(int ioStandard);
