#pragma once
// The user's profile file. Every write reaches the disk at once and
// atomically (temporary file, fsync, rename), so a crash loses nothing that
// was already written. Several recorder processes may share the file: a
// write re-reads a file changed by another process under an advisory lock
// and changes only its own value. A damaged or unreadable file is reported
// once, defaults apply, and the file is left as it is until the first write.

#include "engine/settings/ProfileData.h"
#include "engine/settings/ProfileStore.h"

#include <functional>
#include <mutex>
#include <sys/types.h>

class FileProfileStore : public ProfileStore {
public:
    using Reporter = std::function<void(const std::string&)>;

    // Without a reporter, problems with the file go to standard error.
    explicit FileProfileStore(std::string path, Reporter reporter = {});

    // $KELVRA_PROFILE, else $XDG_CONFIG_HOME/VEREZE/Brisel+.conf
    // (~/.config when XDG_CONFIG_HOME is unset or not absolute).
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }

    std::optional<int32_t> ReadInt(const std::string& section, const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) override;
    bool WriteInt(const std::string& section, const std::string& name, int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    bool DeleteValue(const std::string& section, const std::string& name) override;

private:
    struct FileIdentity {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    FileIdentity Identify() const;
    void RefreshLocked();
    bool CommitLocked(const std::function<bool(ProfileData&)>& change);
    int WriteFileLocked(const std::string& text); // 0 or errno
    void Report(const std::string& text);

    const std::string path_;
    Reporter reporter_;
    std::mutex mutex_;
    ProfileData data_;
    FileIdentity loaded_;
    bool checked_ = false;
    FileIdentity reported_;
    bool hasReported_ = false;
    int lastWriteError_ = 0;
};
