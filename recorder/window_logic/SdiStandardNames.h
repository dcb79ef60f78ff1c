#pragma once
// Display names of the SDI video standards the device library detects.
#include <string>

// The name of a video standard; "-" for an unknown code. The old SD codes 1
// and 2 are first rewritten to 88 ("525") and 89 ("625") in the caller's
// variable, so that what is passed on afterwards is the current code.
std::string VideoStandardName(int& code);
