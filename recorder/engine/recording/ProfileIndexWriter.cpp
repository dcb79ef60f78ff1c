/*
 * Hands indices from the recording threads to one background thread through a map guarded by a
 * mutex. Store overwrites a section's entry and starts the thread on first use; Run moves one
 * entry at a time into writing and performs the profile write with the mutex released, so callers
 * are not held up by it. The destructor sets ending, and Run returns once the map is empty.
 */
#include "engine/recording/ProfileIndexWriter.h"

#include "engine/profile/ProfileSection.h"
#include "os/ThreadName.h"

#include <chrono>

namespace {

// At most one write in this time: a series of small files would otherwise
// have the profile written and flushed for every file.
constexpr auto kWriteGap = std::chrono::milliseconds(100);

} // namespace

ProfileIndexWriter::~ProfileIndexWriter()
{
    {
        std::lock_guard guard(lock);
        ending = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void ProfileIndexWriter::Store(const std::string& section, const std::string& valueName, std::int32_t index)
{
    {
        std::lock_guard guard(lock);
        waiting[section] = Value{valueName, index};
        if (!thread.joinable()) {
            thread = std::thread(&ProfileIndexWriter::Run, this);
            os::SetThreadName(thread.native_handle(), "ProfileIndex");
        }
    }
    wake.notify_all();
}

std::optional<std::int32_t> ProfileIndexWriter::Pending(const std::string& section) const
{
    std::lock_guard guard(lock);
    // The waiting entry is looked at first because it is newer than the one being written.
    if (const auto it = waiting.find(section); it != waiting.end())
        return it->second.index;
    if (writing && writing->first == section)
        return writing->second;
    return std::nullopt;
}

void ProfileIndexWriter::WaitUntilIdle()
{
    std::unique_lock guard(lock);
    ++hurry; // whoever waits does not wait out the gap too
    wake.notify_all();
    idle.wait(guard, [this] { return waiting.empty() && !writing; });
    --hurry;
}

void ProfileIndexWriter::Run()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return ending || !waiting.empty(); });
        if (waiting.empty())
            return; // ending, and everything is written
        const auto first = waiting.begin();
        const std::string section = first->first;
        const Value value = first->second;
        waiting.erase(first);
        // Set before the mutex is released, so that Pending and WaitUntilIdle still see an index
        // that has left the map.
        writing.emplace(section, value.index);
        guard.unlock();
        ProfileSection::WriteIntIn(section, value.name, value.index);
        guard.lock();
        writing.reset();
        if (waiting.empty())
            idle.notify_all();
        // A Store does not end this wait: 7, 8 and 9 stored for one section meanwhile cause one
        // write, of 9.
        wake.wait_for(guard, kWriteGap, [this] { return ending || hurry > 0; });
    }
}
