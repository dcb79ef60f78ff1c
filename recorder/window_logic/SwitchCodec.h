#pragma once
// The four ways an on/off setting is kept in the profile. Every switch is
// read with an absent value giving 0, so 0 and absent mean the same here.
#include <cstdint>
#include <optional>

enum class SwitchEncoding {
    TwoOne,            // 2 on, 1 off; 0 reads on and 2 is written back whenever it reads on
    TwoOneDefaultOff,  // 2 on, 1 off; 0 or 1 reads off and 1 is written back
    TwoOneNoWriteBack, // 2 on, 1 off; 0 reads on, nothing is written back
    OneZero,           // 1 on, 0 off; anything but 0 reads on
    OneZeroOnlyOne,    // 1 on, 0 off; only 1 reads on
};

struct SwitchValue {
    bool on = false;
    std::optional<std::int32_t> writeBack; // what a load writes back at once
};

SwitchValue DecodeSwitch(SwitchEncoding encoding, std::int32_t stored);
std::int32_t EncodeSwitch(SwitchEncoding encoding, bool on);

// Read (with its write-back) and write one switch of the current section;
// name is the value's string-table id.
bool LoadSwitch(unsigned name, SwitchEncoding encoding);
bool SaveSwitch(unsigned name, SwitchEncoding encoding, bool on);
