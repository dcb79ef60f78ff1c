/*
 * Checks a new free-space level against its stored neighbours and stores it only when it keeps
 * their order. The check returns the refusal text to show, and the setter uses the same check, so
 * both agree on the order.
 */
#include "dialogs/options/DiskLevels.h"

const char* CheckDiskLevel(const DiskLevels& l, DiskLevel which, long long n)
{
    switch (which) {
    case DiskLevel::Info:
        // A level of 0 would never be reached; a negative one never checked.
        if (n <= 0)
            return "The value for Information message should be superior to 0";
        if (n < l.warnMb)
            return "The value for Information message should be superior to the Warning value";
        return nullptr;
    case DiskLevel::Warn:
        // With the defaults 2000, 200 and 100, a warning level of 150 passes, while 50 and 3000
        // are refused.
        if (n <= 0)
            return "The value for Warning message should be superior to 0";
        if (n < l.errorMb)
            return "The value for Warning message should be superior to the Error value";
        if (n > l.infoMb)
            return "The value for Warning message should be inferior to the Information value";
        return nullptr;
    case DiskLevel::Error:
        if (n <= 0)
            return "The value for Error message should be superior to 0";
        if (n > l.warnMb)
            return "The value for Error message should be inferior to the Warning value";
        return nullptr;
    }
    return nullptr;
}

bool SetDiskLevel(DiskLevels& l, DiskLevel which, long long n)
{
    // The upper bound belongs here because CheckDiskLevel sets none for Info; it keeps the cast
    // below from changing the value.
    if (n > INT32_MAX || CheckDiskLevel(l, which, n) != nullptr)
        return false;
    const auto v = static_cast<std::int32_t>(n);
    switch (which) {
    case DiskLevel::Info:
        l.infoMb = v;
        break;
    case DiskLevel::Warn:
        l.warnMb = v;
        break;
    case DiskLevel::Error:
        l.errorMb = v;
        break;
    }
    return true;
}
