#pragma once
// Stores the file index of a run in the profile on a thread of its own, so
// that neither the writer nor the flushing of finished files waits for the
// profile. Only the newest index of a section is written: while a write is
// under way or a short gap after it runs, later indices replace each other
// and the next write takes the last one. Each write is the profile's own
// (written beside, made durable, renamed over), so a crash leaves the index
// of one of the writes; it may lag behind the files by what the gap held
// back, which the next run of that series learns from the claim the crashed
// run left (SeriesClaim).

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ProfileIndexWriter {
public:
    ProfileIndexWriter() = default;
    // Writes what is still pending, then ends its thread.
    ~ProfileIndexWriter();
    ProfileIndexWriter(const ProfileIndexWriter&) = delete;
    ProfileIndexWriter& operator=(const ProfileIndexWriter&) = delete;

    void Store(const std::string& section, const std::string& valueName, std::int32_t index);
    // The last index handed in for section and not yet in the profile.
    std::optional<std::int32_t> Pending(const std::string& section) const;
    // Returns when every index handed in so far is in the profile.
    void WaitUntilIdle();

private:
    struct Value {
        std::string name;
        std::int32_t index = 0;
    };
    void Run();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::map<std::string, Value> waiting; // by section: not taken by a write yet
    std::optional<std::pair<std::string, std::int32_t>> writing;
    int hurry = 0; // callers waiting in WaitUntilIdle
    bool ending = false;
    std::thread thread;
};
