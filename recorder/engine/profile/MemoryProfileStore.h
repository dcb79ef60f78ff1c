/*
 * Guards one ProfileData with a mutex and hands out copies of the whole content, so a caller can
 * examine it without holding the lock.
 */
#pragma once
// A profile kept only in memory; for tests and as a fallback.

#include "engine/profile/ProfileData.h"
#include "engine/profile/ProfileStore.h"

#include <mutex>

class MemoryProfileStore : public ProfileStore {
public:
    std::optional<std::int32_t> ReadInt(const std::string& section, const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) override;
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    bool DeleteValue(const std::string& section, const std::string& name) override;

    ProfileData Snapshot() const;

private:
    // Mutable because the const Snapshot has to lock it as well.
    mutable std::mutex mutex;
    ProfileData data;
};
