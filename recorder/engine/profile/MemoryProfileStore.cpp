/*
 * Answers each profile read and write from one in-memory ProfileData, holding the mutex for the
 * whole call so threads never meet a half-made change. BeginBatch and EndBatch stay the base
 * class's empty ones: a write takes effect at once.
 */
#include "engine/profile/MemoryProfileStore.h"

std::optional<std::int32_t> MemoryProfileStore::ReadInt(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    return data.ReadInt(section, name);
}

std::optional<std::string> MemoryProfileStore::ReadString(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    return data.ReadString(section, name);
}

bool MemoryProfileStore::WriteInt(const std::string& section, const std::string& name, std::int32_t value)
{
    std::lock_guard lock(mutex);
    // Write returns whether the content changed, not whether it succeeded; storing an equal value
    // is a success too, hence the constant true.
    data.Write(section, name, value);
    return true;
}

bool MemoryProfileStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex);
    data.Write(section, name, value);
    return true;
}

bool MemoryProfileStore::DeleteValue(const std::string& section, const std::string& name)
{
    std::lock_guard lock(mutex);
    data.Delete(section, name);
    return true;
}

ProfileData MemoryProfileStore::Snapshot() const
{
    std::lock_guard lock(mutex);
    return data;
}
