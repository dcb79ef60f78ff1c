/*
 * Translates on/off settings between bool and their stored numbers. DecodeSwitch and EncodeSwitch
 * only compute, while LoadSwitch and SaveSwitch apply them to the profile. A load can therefore
 * also write.
 */
#include "window_logic/SwitchCodec.h"

#include "engine/profile/ProfileSection.h"
#include "res/StringTable.h"

SwitchValue DecodeSwitch(SwitchEncoding encoding, std::int32_t stored)
{
    switch (encoding) {
    case SwitchEncoding::TwoOne: {
        // A stored 0 gives on and a write-back of 2. A 1, or an unexpected value such as 7, reads
        // off and stays as stored.
        const bool on = stored == 2 || stored == 0;
        return {on, on ? std::optional<std::int32_t>(2) : std::nullopt};
    }
    case SwitchEncoding::TwoOneDefaultOff: {
        // The unexpected 7 reads on here, without a write-back.
        const bool off = stored == 1 || stored == 0;
        return {!off, off ? std::optional<std::int32_t>(1) : std::nullopt};
    }
    case SwitchEncoding::TwoOneNoWriteBack:
        return {stored == 2 || stored == 0, std::nullopt};
    case SwitchEncoding::OneZero:
        return {stored != 0, std::nullopt};
    case SwitchEncoding::OneZeroOnlyOne:
        return {stored == 1, std::nullopt};
    }
    return {};
}

std::int32_t EncodeSwitch(SwitchEncoding encoding, bool on)
{
    switch (encoding) {
    case SwitchEncoding::TwoOne:
    case SwitchEncoding::TwoOneDefaultOff:
    case SwitchEncoding::TwoOneNoWriteBack:
        return on ? 2 : 1;
    case SwitchEncoding::OneZero:
    case SwitchEncoding::OneZeroOnlyOne:
        return on ? 1 : 0;
    }
    return 0;
}

bool LoadSwitch(unsigned name, SwitchEncoding encoding)
{
    const std::string valueName = ResString(name);
    const SwitchValue v = DecodeSwitch(encoding, ProfileSection::ReadInt(valueName));
    // The result of this write is not looked at: the decoded value is returned even if storing it
    // fails.
    if (v.writeBack)
        ProfileSection::WriteInt(valueName, *v.writeBack);
    return v.on;
}

bool SaveSwitch(unsigned name, SwitchEncoding encoding, bool on)
{
    return ProfileSection::WriteInt(ResString(name), EncodeSwitch(encoding, on));
}
