#pragma once
// The files one recording run created. Only these are the run's own when old
// files of a series are deleted: the clock may step back, and the run before
// may have named its last file in the second this one started, but the writer
// knows what it made, and in which order. The writer adds to it, the file
// manager asks and forgets; each run has a new one.
#include "engine/recording/FileFinisher.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class RunFiles {
public:
    // name: the file's name in its folder.
    void Add(const std::string& name, FileFinisher::FileId id)
    {
        std::lock_guard guard(lock);
        files[{id.device, id.inode}] = {name, ++added};
    }
    // Where the file of that name and identity came in the run's creations
    // (1 for its first file); none when the run did not create it.
    std::optional<std::uint64_t> Order(const std::string& name, FileFinisher::FileId id) const
    {
        std::lock_guard guard(lock);
        const auto it = files.find({id.device, id.inode});
        if (it == files.end() || it->second.name != name)
            return std::nullopt;
        return it->second.order;
    }
    // It was deleted: its identity may be a newer file's.
    void Forget(FileFinisher::FileId id)
    {
        std::lock_guard guard(lock);
        files.erase({id.device, id.inode});
    }

private:
    struct Created {
        std::string name;
        std::uint64_t order = 0;
    };
    mutable std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, Created> files;
    std::uint64_t added = 0;
};
