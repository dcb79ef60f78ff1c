/*
 * Directs profile accesses to one process-wide store, created on first use as the user's file
 * unless another was installed. Accesses to the current section run wholly under the state's
 * mutex, so the section cannot change between being looked up and being used; the *In functions
 * hold that mutex only while they fetch the store. The two scope classes at the end bracket a
 * batch of writes and a temporary exchange of store and section.
 */
#include "engine/profile/ProfileSection.h"

#include "engine/profile/FileProfileStore.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/threads/ReportMessage.h"
#include "res/StringTable.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr unsigned kScheduleSubkeyText = 11102;

// The profile is read before the message log runs: say it on standard
// error as well.
void ReportProfileProblem(const std::string& text)
{
    // Printed through "%s" so that a percent sign in the text is not read as a format.
    std::fprintf(stderr, "%s\n", text.c_str());
    ReportWarning(text, false);
}

struct ProfileState {
    std::mutex mutex;
    std::string section;
    std::shared_ptr<ProfileStore> store;
};

ProfileState& State()
{
    // A local static is constructed on the first call, even when several threads arrive together,
    // and so does not depend on the order in which globals are initialized.
    static ProfileState state;
    return state;
}

// Caller holds the state's lock.
ProfileStore& StoreLocked(ProfileState& st)
{
    // Created late, so that a store installed before the first access keeps the file store from
    // being constructed at all.
    if (!st.store)
        st.store = std::make_shared<FileProfileStore>(FileProfileStore::DefaultPath(), &ReportProfileProblem);
    return *st.store;
}

std::string ScheduleSuffix()
{
    const char* text = LoadResString(kScheduleSubkeyText);
    return text ? text : "\\Schedule Data";
}

// Runs f with the state's mutex held. f must not call ProfileSection itself, because std::mutex is
// not recursive. The plain auto return type makes the result a copy, so no reference into the
// state outlives the lock.
template <typename F>
auto WithCurrent(F&& f)
{
    auto& st = State();
    std::lock_guard lock(st.mutex);
    return f(StoreLocked(st), st.section);
}

// Runs f after the mutex is released. The local shared_ptr keeps the store alive until f returns,
// even if InstallStore replaces it meanwhile.
template <typename F>
auto WithStore(F&& f)
{
    auto& st = State();
    std::shared_ptr<ProfileStore> store;
    {
        std::lock_guard lock(st.mutex);
        StoreLocked(st);
        store = st.store;
    }
    return f(*store);
}

} // namespace

void ProfileSection::Set(const std::string& section)
{
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.section = section;
}

std::string ProfileSection::Get()
{
    auto& st = State();
    std::lock_guard lock(st.mutex);
    return st.section;
}

int ProfileSection::ReadInt(const std::string& name) { return ReadIntDefault(name, 0); }

int ProfileSection::ReadIntDefault(const std::string& name, int defaultValue)
{
    // A text stored under this name also yields the default, because the store treats a value of
    // the other type as absent.
    return WithCurrent(
        [&](ProfileStore& s, const std::string& sec) { return s.ReadInt(sec, name).value_or(defaultValue); });
}

std::string ProfileSection::ReadString(const std::string& name)
{
    return WithCurrent(
        [&](ProfileStore& s, const std::string& sec) { return s.ReadString(sec, name).value_or(std::string()); });
}

bool ProfileSection::WriteInt(const std::string& name, int value)
{
    return WithCurrent([&](ProfileStore& s, const std::string& sec) { return s.WriteInt(sec, name, value); });
}

bool ProfileSection::WriteString(const std::string& name, const std::string& value)
{
    return WithCurrent([&](ProfileStore& s, const std::string& sec) { return s.WriteString(sec, name, value); });
}

bool ProfileSection::DeleteValue(const std::string& name)
{
    return WithCurrent([&](ProfileStore& s, const std::string& sec) { return s.DeleteValue(sec, name); });
}

// The result is a snapshot: the current section may change once Get returns. The entry functions
// below therefore append the suffix to the section inside the locked step instead of calling this.
std::string ProfileSection::ScheduleSection() { return Get() + ScheduleSuffix(); }

std::string ProfileSection::ReadScheduleEntry(int n)
{
    // Looked up before the lock, to keep the string table out of the locked step. With the
    // fallback suffix, section "Main" and n = 3 lead to the value "3" in "Main\Schedule Data".
    const std::string suffix = ScheduleSuffix();
    return WithCurrent([&](ProfileStore& s, const std::string& sec) {
        return s.ReadString(sec + suffix, std::to_string(n)).value_or(std::string());
    });
}

bool ProfileSection::WriteScheduleEntry(int n, const std::string& text)
{
    const std::string suffix = ScheduleSuffix();
    return WithCurrent(
        [&](ProfileStore& s, const std::string& sec) { return s.WriteString(sec + suffix, std::to_string(n), text); });
}

bool ProfileSection::DeleteScheduleEntry(int n)
{
    const std::string suffix = ScheduleSuffix();
    return WithCurrent(
        [&](ProfileStore& s, const std::string& sec) { return s.DeleteValue(sec + suffix, std::to_string(n)); });
}

int ProfileSection::ReadIntIn(const std::string& section, const std::string& name)
{
    return ReadIntDefaultIn(section, name, 0);
}

int ProfileSection::ReadIntDefaultIn(const std::string& section, const std::string& name, int defaultValue)
{
    return WithStore([&](ProfileStore& s) { return s.ReadInt(section, name).value_or(defaultValue); });
}

std::string ProfileSection::ReadStringIn(const std::string& section, const std::string& name)
{
    return WithStore([&](ProfileStore& s) { return s.ReadString(section, name).value_or(std::string()); });
}

bool ProfileSection::WriteIntIn(const std::string& section, const std::string& name, int value)
{
    return WithStore([&](ProfileStore& s) { return s.WriteInt(section, name, value); });
}

bool ProfileSection::WriteStringIn(const std::string& section, const std::string& name, const std::string& value)
{
    return WithStore([&](ProfileStore& s) { return s.WriteString(section, name, value); });
}

bool ProfileSection::DeleteValueIn(const std::string& section, const std::string& name)
{
    return WithStore([&](ProfileStore& s) { return s.DeleteValue(section, name); });
}

std::shared_ptr<ProfileStore> ProfileSection::InstallStore(std::shared_ptr<ProfileStore> store)
{
    auto& st = State();
    std::lock_guard lock(st.mutex);
    // After the swap the parameter holds the former store, which is null if none had been created.
    // Installing null makes the next access create the file store again.
    std::swap(st.store, store);
    return store;
}

std::shared_ptr<ProfileStore> ProfileSection::Store()
{
    auto& st = State();
    std::lock_guard lock(st.mutex);
    StoreLocked(st);
    return st.store;
}

// Holds on to the store it began with, so EndBatch reaches the same object even if another is
// installed during the scope. A batch belongs to the calling thread, so the object must be
// destroyed on the thread that made it.
ProfileBatch::ProfileBatch() : store(ProfileSection::Store()) { store->BeginBatch(); }

ProfileBatch::~ProfileBatch() { store->EndBatch(); }

ScopedMemoryProfile::ScopedMemoryProfile() : memoryStore(std::make_shared<MemoryProfileStore>())
{
    previousSection = ProfileSection::Get();
    previous = ProfileSection::InstallStore(memoryStore);
    ProfileSection::Set("");
}

ScopedMemoryProfile::~ScopedMemoryProfile()
{
    // previous may be null; putting that back leaves the file store to be created on its first
    // use, as before the scope.
    ProfileSection::InstallStore(previous);
    ProfileSection::Set(previousSection);
}
