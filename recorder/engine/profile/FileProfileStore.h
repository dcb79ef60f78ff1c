#pragma once
// The user's profile file. Every write reaches the disk at once and
// atomically (temporary file, fsync, rename), so a crash loses nothing that
// was already written. Several recorder processes may share the file: a
// write re-reads a file changed by another process under an advisory lock
// and changes only its own value. A write goes to the file the path leads
// to (a symbolic link stays a link), through links only as
// os::FindWritePlace follows them; a path that leads to anything but a
// regular file is never replaced, and the file replaced keeps its mode,
// owner and group: the user's own file whose group they are not in is
// rewritten in place, another user's whose owner and group cannot be kept
// is not replaced. Of a damaged file, what can be read is
// kept and the rest reported once; the first write over it keeps the file
// as it was beside it ("<profile>.damaged"). A file that cannot be read, or
// that may not be written (no write permission, also for root), is reported
// once and never written: the program runs on the defaults (or on what the
// read-only file holds) and saves nothing. Copies of writes that a killed
// process left beside the file are removed at the first write.

#include "engine/profile/ProfileData.h"
#include "engine/profile/ProfileStore.h"

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/types.h>

class FileProfileStore : public ProfileStore {
public:
    using Reporter = std::function<void(const std::string&)>;

    // Without a reporter, problems with the file go to standard error.
    explicit FileProfileStore(std::string path, Reporter reporter = {});

    // $KELVRA_PROFILE, else $XDG_CONFIG_HOME/VEREZE/Brisel+.conf
    // (~/.config when XDG_CONFIG_HOME is unset or not absolute).
    static std::string DefaultPath();

    const std::string& Path() const { return path; }

    std::optional<std::int32_t> ReadInt(const std::string& section, const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) override;
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    bool DeleteValue(const std::string& section, const std::string& name) override;
    void BeginBatch() override;
    void EndBatch() override;

private:
    static constexpr const char* kDamagedSuffix = ".damaged";
    static constexpr int kRefused = -1; // lastWriteError: the path names no regular file

    struct FileIdentity {
        bool exists = false;
        mode_t type = 0; // S_IFMT bits
        mode_t mode = 0; // permission bits
        uid_t uid = 0;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    using Change = std::function<bool(ProfileData&)>; // true when it changed the data
    // The changes a thread holds back until its outermost EndBatch.
    struct Batch {
        int depth = 0;
        std::vector<Change> changes;
    };

    FileIdentity Identify() const;
    void RefreshLocked();
    void ReapplyBatchesLocked();
    bool WriteLocked(Change change);
    bool CommitLocked(const Change& change);
    void Report(const std::string& text);

    const std::string path;
    Reporter reporter;
    std::mutex mutex;
    ProfileData data;
    FileIdentity loaded;
    bool checked = false;
    FileIdentity reported;
    bool hasReported = false;
    int lastWriteError = 0;
    bool damaged = false;    // the loaded file had lines that could not be read
    std::string damagedText; // that file as it was
    std::string refusal;     // why nothing is written to the loaded file, or ""
    bool swept = false;      // stale copies looked for
    std::map<std::thread::id, Batch> batches;
};
