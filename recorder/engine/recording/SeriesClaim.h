#pragma once
// One recorder per series: a run into a numbered series holds a lock on a
// small empty file beside the series files (".<base>.lock"), so that a second
// recorder of the same folder and base name, in this process or in another,
// is refused instead of deleting the first one's files. The lock belongs to
// the open file: it ends with the run or with the process, so a crash leaves
// no claim behind. The file is removed when the claim is given back; one that
// is found unlocked tells the next run that the run before it never ended.

#include "os/UniqueFd.h"

#include <string>
#include <sys/types.h>

class SeriesClaim {
public:
    SeriesClaim() = default;
    ~SeriesClaim() { Release(); }
    SeriesClaim(const SeriesClaim&) = delete;
    SeriesClaim& operator=(const SeriesClaim&) = delete;

    struct Taken {
        bool refused = false;   // another recorder runs this series
        bool abandoned = false; // the run before never gave its claim back
        std::string holder;     // refused: the claim's file and whose it is
        std::string unusable;   // no claim could be had: what is wrong, for the log
    };
    // Claims the series of baseName in directory, giving back a claim on
    // another series first. Where no lock can be had (a file system without
    // locks, a file of that name that cannot be opened or is no file) the
    // run goes on without one, and `unusable` says why; so does a folder
    // reached only through another user's link.
    Taken Take(const std::string& directory, const std::string& baseName);
    // Removes the file and ends the lock; nothing when none is held.
    void Release();

    // The file that holds the claim of a series.
    static std::string PathOf(const std::string& directory, const std::string& baseName);

private:
    int fd = -1;
    os::UniqueFd folder;  // where fd's name is, as the series' files reach it
    std::string fileName; // of fd in folder
    std::string path;     // of fd
    dev_t device = 0;
    ino_t inode = 0;
};
