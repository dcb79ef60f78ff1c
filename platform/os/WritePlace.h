#pragma once
// Where a write goes. A path is followed folder by folder, each held open,
// and a symbolic link on the way (a folder's or the last name's) is followed
// only where it belongs to the program's user, to the owner of the folder
// that holds it or to root: the rule the kernel keeps for sticky
// world-writable folders, here for every folder, since a group folder lets
// its members plant links as freely. Root could lead the write anywhere in
// any case, so its links (an administrator's link to a storage folder in a
// user's home) are trusted as the folder owner's are. Every file the program writes through a name the operator
// chose is opened or replaced this way.
#include "os/UniqueFd.h"

#include <string>
#include <sys/types.h>

namespace os {

// What kind of file a mode names, for messages: "a directory", "a FIFO", ...
const char* FileKindText(mode_t mode);
// Who a user is, for messages: "user NAME (uid N)", or "uid N" for a number
// without a name.
std::string UserText(uid_t uid);

// A name in a folder that is held open, so that no rename of a folder on
// the way can move the write elsewhere once the path was followed.
class WritePlace {
public:
    WritePlace() = default;
    ~WritePlace();
    WritePlace(WritePlace&& other) noexcept;
    WritePlace& operator=(WritePlace&& other) noexcept;
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;

    int Folder() const { return folder; }            // a descriptor of the folder (O_PATH)
    const std::string& Name() const { return name; } // the last name, in that folder
    const std::string& Path() const { return path; } // the path as it was followed, for messages

    // Another name in the same folder, taken as it is (never followed).
    WritePlace Beside(const std::string& otherName) const;

private:
    friend class PathWalk;
    int folder = -1;
    std::string name;
    std::string path;
};

// What the last name may be.
enum class LastName {
    Follow, // a link there is followed as the folders' links are
    Keep,   // taken as it is: the caller creates it exclusively
};

// Follows path to the folder and name a write replaces or creates. 0, or
// the errno of what failed; where the path itself is refused, *why says why:
// EACCES for a link that is not followed ("the link P belongs to user U,
// ..."), EINVAL (with LastName::Follow) for a last name that is anything but
// a regular file or absent ("it is a FIFO").
int FindWritePlace(const std::string& path, LastName last, WritePlace* place, std::string* why);

// The kinds of file that OpenToWrite takes at the end of a path.
enum WriteKinds : unsigned {
    kWriteRegular = 1,
    kWriteDevice = 2, // character devices
};

// open(2) of path with flags (O_WRONLY or O_RDWR, O_CREAT, O_EXCL, O_APPEND,
// ...) and mode, links followed as FindWritePlace follows them (a last name
// that is a link is never followed with O_EXCL). Never waits for a FIFO's
// reader: the file is opened non-blocking and kept so only when flags ask
// for it. The descriptor, or -1 with errno; where the path itself is refused,
// *why says why: EACCES for a link that is not followed, EINVAL for a kind of
// file not in kinds ("it is a FIFO"). folder, when given, receives the folder
// the file was opened in (O_PATH), for the files made or removed beside it.
int OpenToWrite(const std::string& path, int flags, mode_t mode, unsigned kinds, std::string* why,
                UniqueFd* folder = nullptr);

// The folder at path (O_PATH), reached as FindWritePlace reaches the folder
// of a file in it; -1 with errno (and *why) as FindWritePlace says.
int OpenWriteFolder(const std::string& path, std::string* why);

} // namespace os
