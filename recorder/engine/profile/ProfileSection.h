#pragma once
// The recorder's current profile section and the reads and writes of its
// values and of its schedule subkey. The current section and each access
// that uses it are one locked step. A thread other than the user-interface
// thread names its section with the *In functions, so a section switch on
// the user-interface thread never redirects its writes.

#include "engine/profile/ProfileStore.h"

#include <memory>
#include <string>

class ProfileSection {
public:
    static void Set(const std::string& section);
    static std::string Get();

    static int ReadInt(const std::string& name); // 0 when absent
    static int ReadIntDefault(const std::string& name, int defaultValue);
    static std::string ReadString(const std::string& name); // "" when absent
    static bool WriteInt(const std::string& name, int value);
    static bool WriteString(const std::string& name, const std::string& value);
    static bool DeleteValue(const std::string& name);

    // Values named "%d" in the current section followed by "\Schedule Data".
    static std::string ReadScheduleEntry(int n);
    static bool WriteScheduleEntry(int n, const std::string& text);
    static bool DeleteScheduleEntry(int n);
    static std::string ScheduleSection();

    // The same accesses on a named section, leaving the current one alone.
    static int ReadIntIn(const std::string& section, const std::string& name);
    static int ReadIntDefaultIn(const std::string& section, const std::string& name, int defaultValue);
    static std::string ReadStringIn(const std::string& section, const std::string& name);
    static bool WriteIntIn(const std::string& section, const std::string& name, int value);
    static bool WriteStringIn(const std::string& section, const std::string& name, const std::string& value);
    static bool DeleteValueIn(const std::string& section, const std::string& name);

    // Replaces the store (the user's profile file until then) and returns the
    // previous one. Tests install a MemoryProfileStore.
    static std::shared_ptr<ProfileStore> InstallStore(std::shared_ptr<ProfileStore> store);
    static std::shared_ptr<ProfileStore> Store();
};

// The writes of this thread during the scope's lifetime go to the profile
// together at its end (see ProfileStore::BeginBatch).
class ProfileBatch {
public:
    ProfileBatch();
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

private:
    std::shared_ptr<ProfileStore> store;
};

// For tests: an empty in-memory profile and an empty current section for
// the scope's lifetime; the previous store and section come back afterwards.
class ScopedMemoryProfile {
public:
    ScopedMemoryProfile();
    ~ScopedMemoryProfile();
    ScopedMemoryProfile(const ScopedMemoryProfile&) = delete;
    ScopedMemoryProfile& operator=(const ScopedMemoryProfile&) = delete;

    ProfileStore& store() { return *memoryStore; }

private:
    std::shared_ptr<ProfileStore> memoryStore;
    std::shared_ptr<ProfileStore> previous;
    std::string previousSection;
};
