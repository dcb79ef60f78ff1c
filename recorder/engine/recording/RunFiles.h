#pragma once
// The files one recording run created. Only these are the run's own when old
// files of a series are deleted: the clock may step back, and the run before
// may have named its last file in the second this one started, but the writer
// knows what it made. The writer adds to it, the file manager asks and
// forgets; each run has a new one.
#include "engine/recording/FileFinisher.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

class RunFiles {
public:
    // name: the file's name in its folder.
    void Add(const std::string& name, FileFinisher::FileId id)
    {
        std::lock_guard guard(lock);
        files[{id.device, id.inode}] = name;
    }
    // The file of that name and identity is one the run created.
    bool Holds(const std::string& name, FileFinisher::FileId id) const
    {
        std::lock_guard guard(lock);
        const auto it = files.find({id.device, id.inode});
        return it != files.end() && it->second == name;
    }
    // It was deleted: its identity may be a newer file's.
    void Forget(FileFinisher::FileId id)
    {
        std::lock_guard guard(lock);
        files.erase({id.device, id.inode});
    }

private:
    mutable std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, std::string> files;
};
