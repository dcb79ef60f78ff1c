/*
 * Decides whether a recording may start and gathers the outcome in a StartCheckResult, which the
 * caller carries out on the window. BeforeStart judges the situation it is handed, while OnTarget
 * asks the file system for the free space and tries the target itself. Both use Probe to find out
 * whether the record file can be written, and both turn a shortage of space into a refusal or a
 * mere warning depending on cancelStartIfShort. Probing touches the disk: it may make the user's
 * folder, and it briefly creates a test file.
 */
#include "window_logic/StartCheck.h"

#include "window_logic/RecordFilePath.h"
#include "core/UserFolder.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "os/HomeDirectory.h"
#include "os/WritePlace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const kShortWarning =
    "Recording started although there is not sufficient disk space for the overall recording";

void Refuse(StartCheckResult& r, std::string text, bool flash = true)
{
    // This only records the refusal; the caller must still return, or later checks would add their
    // notices.
    r.notices.push_back({LOG_ALARM, std::move(text), flash});
    r.refused = true;
}

void UndoScheduled(StartCheckResult& r, const StartSituation& s)
{
    if (s.scheduledStartActive)
        r.undoScheduledStart = true;
}

// The target's refusal names the path and the system's reason, or what
// keeps the user's folder from being made.
void RefuseTarget(StartCheckResult& r, const StartSituation& s, int error)
{
    UndoScheduled(r, s);
    r.recordFileRed = true;
    // Asked again here for its text: a reason why the user's folder cannot be made says more than
    // the error number, which is used only when there is no such reason.
    std::string why = MakeUserFolderFor(SplitRecordFile(s.recordFile).recordDirectory);
    if (why.empty())
        why = s.recordFile + ": " + std::strerror(error);
    Refuse(r, "Saving File/Directory is not valid, or in use! (" + why + ")");
}

} // namespace

void FillFromStore(StartSituation& s, const SettingsStore& st)
{
    // Only the fields the store keeps are set. The caller supplies the rest, such as the free
    // space, the rate and maxFileSizeBytes, which the space checks rely on.
    s.recordFile = st.GetRecordFile();
    s.sdiMode = st.GetSdiMode();
    s.recordMode = st.GetRecordMode();
    s.recordOption = st.GetRecordOption();
    s.deletionMethod = st.GetDeletionMethod();
    s.eraseAgeHours = st.GetEraseAgeHours();
    s.maxFiles = st.GetMaxFiles();
    s.loopFile = st.GetLoopFile();
}

std::optional<double> RequiredBytes(const StartSituation& s)
{
    // An empty result means no space check at all, which differs from a requirement of 0 bytes.
    if (s.recordMode == RECORD_MODE_MANUAL)
        return std::nullopt;
    if (s.recordOption == RECORD_OPTION_MULTIPLE_FILES) {
        if (s.deletionMethod == DELETION_BY_COUNT) {
            if (s.maxFiles == -1)
                return std::nullopt;
            // One file more than the count is required: with 5 files of 1048576 bytes, 6291456
            // bytes must be free. The sum is done in double, so large limits do not overflow an
            // integer.
            return static_cast<double>(s.maxFileSizeBytes) * (static_cast<double>(s.maxFiles) + 1);
        }
        if (s.deletionMethod == DELETION_BY_AGE)
            return s.eraseAgeHours * 3600.0 * (s.tsRateMbps * 131072);
        return std::nullopt;
    }
    if (s.recordOption == RECORD_OPTION_SINGLE_FILE)
        return static_cast<double>(s.maxFileSizeBytes) * (s.loopFile ? 2 : 1);
    return std::nullopt;
}

int ProbeRecordTarget(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    // The user's folder of the default record file is made when it is first written to.
    MakeUserFolderFor(SplitRecordFile(path).recordDirectory);
    // Reached as the writer reaches it, and the test file is made and
    // removed in that folder: a folder swapped for a link meanwhile takes
    // neither elsewhere.
    os::WritePlace place;
    if (const int error = os::FindWritePlace(path, os::LastName::Keep, &place, nullptr); error != 0)
        return error;
    // O_EXCL makes the call fail if the name exists, so a success proves the file is this
    // function's own and the unlinkat below cannot remove someone's recording.
    int fd = ::openat(place.Folder(), place.Name().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlinkat(place.Folder(), place.Name().c_str(), 0);
        return 0;
    }
    if (errno != EEXIST)
        return errno;
    // Someone's file: it must be writable, and it stays untouched. A link
    // there leads on only as the writer would follow it.
    fd = ::openat(place.Folder(), place.Name().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    // With O_NOFOLLOW, a link as the last name fails with ELOOP; only then is the path opened
    // again through the helper that may follow it.
    if (fd < 0 && errno == ELOOP)
        fd = os::OpenToWrite(path, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0, os::kWriteRegular | os::kWriteDevice, nullptr);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string DetailedReportText(const SettingsStore& st)
{
    std::string text = "Registry setting detailed info <START>:\n";
    text += TempString("Record Mode: %d\n", st.GetRecordMode()).str();
    text += TempString("Record Option: %d\n", st.GetRecordOption()).str();
    text += TempString("Loop: %d\n", st.GetLoopFile() ? 1 : 0).str();
    text += TempString("Old Erase: %d\n", st.GetEraseAgeHours()).str();
    text += TempString("Max files: %d\n", st.GetMaxFiles()).str();
    text += TempString("Erase option: %d\n", st.GetDeletionMethod()).str();
    text += "File Name Multiple: " + st.GetBaseFileName() + "\n";
    text += "File Directory: " + st.GetRecordDirectory() + "\n";
    text += "<STOP> for Reg. settings infos\n";
    return text;
}

StartCheck::StartCheck() = default;

StartCheck::StartCheck(Collaborators collaborators) : c(std::move(collaborators)) {}

std::string StartCheck::Home() const { return c.homeFolder.empty() ? os::HomeDirectory() : c.homeFolder; }

int StartCheck::Probe(const std::string& path) const { return c.probe ? c.probe(path) : ProbeRecordTarget(path); }

StartCheckResult StartCheck::BeforeStart(const StartSituation& s) const
{
    StartCheckResult r;
    if (s.reorderInProgress && s.recordFile == s.reorderFile) {
        Refuse(r, "Recording aborted because target file is being reordered. Wait or set another file name");
        return r;
    }
    r.detailedReport = IsDetailedReportFile(s.recordFile, Home());

    // The limit is widened before 1 is taken off, so the subtraction cannot overflow. With a limit
    // of 100 MB, 99 MB free still passes and 98 MB does not. Either switch turns the check on, but
    // cancelStartIfShort alone decides whether a shortage refuses the start.
    if ((s.diskMonitorEnabled || s.cancelStartIfShort) && s.freeDiskMb < static_cast<std::int64_t>(s.diskErrorMb) - 1) {
        // A folder that cannot be written (such as one in /proc) reports no
        // space either: what is wrong with it is said instead.
        if (const int error = Probe(s.recordFile); error != 0) {
            RefuseTarget(r, s, error);
            return r;
        }
        r.diskAlarmColours = true;
        if (s.cancelStartIfShort) {
            UndoScheduled(r, s);
            Refuse(r, "Recording cancelled due to insufficient disk space. Check your disk or Kelvra options", false);
            return r;
        }
        r.notices.push_back({LOG_WARN, kShortWarning});
    }

    if (s.sdiMode) {
        // Outside SDI mode sdiSignalInvalid stays empty, so the application flag is neither set
        // nor cleared.
        if (!s.sdiSignalValid) {
            UndoScheduled(r, s);
            r.sdiSignalInvalid = true;
            Refuse(r, "Invalid input SDI signal. Recording aborted!");
            return r;
        }
        r.applySdiSetup = true;
        r.sdiSignalInvalid = false;
    }

    if (s.recordMode != RECORD_MODE_MANUAL && s.recordOption == RECORD_OPTION_MULTIPLE_FILES) {
        if (s.deletionMethod == DELETION_BY_AGE) {
            // Set on success as well, so that a value corrected since the last attempt loses its
            // red colour.
            r.eraseHoursRed = s.eraseAgeHours < 1;
            if (s.eraseAgeHours < 1) {
                Refuse(r, "Value must be 1 or greater. Recording aborted!");
                return r;
            }
        } else if (s.deletionMethod == DELETION_BY_COUNT || s.deletionMethod == DELETION_NONE) {
            r.maxFilesRed = s.maxFiles == 0;
            // Unlike an age below 1 hour, a count of 0 raises an alarm but lets the start go on.
            if (s.maxFiles == 0)
                r.notices.push_back(
                    {LOG_ALARM, "Multiple Value \"0\" is set of unlimited recording. must to monitor drive free space.",
                     true});
        }
    }
    return r;
}

StartCheckResult StartCheck::OnTarget(const StartSituation& s) const
{
    StartCheckResult r;
    const DiskMonitor folders({nullptr, Home()});
    const std::string folder = folders.FolderOf(s.recordFile);
    const std::optional<std::uint64_t> free = c.freeSpace ? c.freeSpace(folder) : FreeBytesIn(folder);

    // The target is tried before the space is judged, so an unwritable folder is reported as such
    // and not as a full disk.
    if (const int error = Probe(s.recordFile); error != 0) {
        RefuseTarget(r, s, error);
        return r;
    }

    const std::optional<double> required = RequiredBytes(s);
    if (s.recordMode != RECORD_MODE_MANUAL && s.recordOption == RECORD_OPTION_SINGLE_FILE && s.loopFile)
        r.clearPeriodElapsed = true;
    // Space that cannot be told counts as none.
    if (required && *required > static_cast<double>(free.value_or(0))) {
        r.diskAlarmColours = true;
        if (s.cancelStartIfShort) {
            UndoScheduled(r, s);
            Refuse(r, "Not enough disk space! Change your settings or Free some space");
        } else {
            r.notices.push_back({LOG_WARN, kShortWarning});
        }
    }
    return r;
}
