// The free space the window shows, which the MIB reports and the disk
// monitor's levels judge, while a File Size series records onto a small
// tmpfs: the pages held for the series' next file, and those the file made
// from them still holds past its end, count as free, as they would had the
// series not taken them ahead.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/SmallTmpfs.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

using namespace testsupport;

namespace {

constexpr std::uint64_t MiB = 1 << 20;

struct Space {
    std::uint64_t size = 0;
    std::uint64_t allocated = 0;
};

Space SpaceOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_blocks) * 512};
}

} // namespace

class RecordFreeSpaceTest : public WindowFixture {
protected:
    void SetUp() override
    {
        if (!tmpfs.Mounted())
            GTEST_SKIP() << tmpfs.Failure();
        WindowFixture::SetUp();
    }
    std::string ProfileText() const override
    {
        return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() +
               "]\nRecord File=s:" + tmpfs.file("rec") +
               "\nRecord Mode=i:1039\nRecord Option (Single/Multi)=i:1042\nFile Deletion method=i:1045"
               "\nMaximum Number of files=i:0\nMax Size=i:2"
               "\nDisk level to raise Error message and stop recording=i:1"
               "\nDisk level to raise Warning message=i:2\nDisk level to raise Info message=i:3\n";
    }

    std::string SeriesFile(int index) const
    {
        for (const std::string& name : tmpfs.Files())
            if (name.size() > 9 && name.compare(name.size() - 9, 9, "_0000" + std::to_string(index) + ".ts") == 0)
                return tmpfs.file(name);
        return {};
    }
    bool SpareReady() const { return CFileWritingThread::GetInstance().SpareReady(tmpfs.path()); }
    // The pages the data of the folder's files takes.
    std::uint64_t DataPages() const
    {
        std::uint64_t bytes = 0;
        for (const std::string& name : tmpfs.Files())
            bytes += (SpaceOf(tmpfs.file(name)).size + 4095) / 4096 * 4096;
        return bytes;
    }
    // The window's free space lies between what the data left before and
    // after it was asked.
    void ExpectFreeSpaceOfTheDataAlone(const char* when)
    {
        const std::uint64_t total = tmpfs.TotalBytes();
        const std::uint64_t before = DataPages();
        const int shown = dlg->CheckDiskSpace();
        const std::uint64_t after = DataPages();
        EXPECT_GE(shown, static_cast<int>((total - after) / MiB)) << when;
        EXPECT_LE(shown, static_cast<int>((total - before) / MiB)) << when;
    }

    SmallTmpfs tmpfs{24 * MiB};
};

TEST_F(RecordFreeSpaceTest, CountsTheSeriesPagesHeldAheadAsFree)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();

    ASSERT_TRUE(Until([&] { return SpareReady() && !SeriesFile(1).empty(); }, 30000));
    ExpectFreeSpaceOfTheDataAlone("while the first file is written");

    // The second file is made from the spare; the next spare is made.
    ASSERT_TRUE(Until([&] { return !SeriesFile(2).empty() && SpareReady(); }, 30000));
    const Space second = SpaceOf(SeriesFile(2));
    ASSERT_GT(second.allocated, second.size + MiB) << "the second file was not made from a spare";
    ExpectFreeSpaceOfTheDataAlone("while the file made from the spare is written");

    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}
