// What a load of a profile section puts in force: the stored PID filter in
// the writer at start-up and after an adapter change, checked in the
// recorded packets; and the file size that a new IP source's section keeps.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char* kOtherPort = "4702145000_03";

struct StoredFilter {
    const char* name;
    const char* lines;            // the port section's PID values
    std::vector<PidRange> table;  // the writer's table they give
    std::vector<int> recorded;    // PIDs the file holds
    std::vector<int> notRecorded; // PIDs it must not hold
};

void PrintTo(const StoredFilter& f, std::ostream* os) { *os << f.name; }

// The simulated stream: PAT 0, PMT 256, video 257, audio 258, data 259, NULL 8191.
const StoredFilter kFilters[] = {
    {"KeepOnly",
     "PID Filter String=s:0 256 257\nPID Filter Activated=i:1\nPID Filter Positive=i:0\n",
     {{0, 0}, {256, 256}, {257, 257}},
     {0, 256, 257, 8191},
     {258, 259}},
    {"Replace",
     "PID Filter String=s:257\nPID Filter Activated=i:1\nPID Filter Positive=i:1\n",
     {{257, 257}},
     {0, 256, 258, 259},
     {257}},
};

std::map<int, int> PacketsByPid(const std::string& file)
{
    std::map<int, int> count;
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 188> p{};
    while (in.read(reinterpret_cast<char*>(p.data()), p.size()))
        ++count[p[0] == 0x47 ? (p[1] & 0x1F) << 8 | p[2] : -1];
    return count;
}

std::vector<PidRange> WriterTable() { return CWorkerThread::GetInstance().Writer()->GetPidFilter().GetRanges(); }

} // namespace

class StoredPidFilterTest : public WindowFixture, public testing::WithParamInterface<StoredFilter> {
protected:
    std::string PortSectionLines() const override
    {
        return std::string(GetParam().lines) + "[" + kOtherPort + "]\nRecord File=s:" + dir.file("other") +
               "\nPID Filter String=s:100-200\nPID Filter Activated=i:1\n";
    }
};

TEST_P(StoredPidFilterTest, IsInForceFromTheStartAndFollowsTheAdapter)
{
    const StoredFilter& f = GetParam();
    EXPECT_EQ(WriterTable(), f.table);

    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    const std::string file = RecordFile() + ".ts";
    ASSERT_TRUE(Until(
        [&] {
            std::error_code ec;
            return std::filesystem::file_size(file, ec) >= 256u << 10 && !ec;
        },
        30000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    const std::map<int, int> pids = PacketsByPid(file);
    EXPECT_EQ(pids.count(-1), 0u);
    for (int pid : f.recorded)
        EXPECT_GT(pids.count(pid) ? pids.at(pid) : 0, 0) << pid;
    for (int pid : f.notRecorded)
        EXPECT_EQ(pids.count(pid), 0u) << pid;

    // Each port's own filter, in force as soon as it is chosen.
    ASSERT_TRUE(SelectPort(kOtherPort));
    EXPECT_EQ(WriterTable(), (std::vector<PidRange>{{100, 200}}));
    ASSERT_TRUE(SelectPort(kPortSection));
    EXPECT_EQ(WriterTable(), f.table);
}

INSTANTIATE_TEST_SUITE_P(Filters, StoredPidFilterTest, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<StoredFilter>& i) { return std::string(i.param.name); });

// The erase check boxes a stored deletion method shows once loaded.
struct StoredDeletion {
    const char* method; // as stored; empty: none stored
    bool byAge;
    bool byCount;
};

void PrintTo(const StoredDeletion& d, std::ostream* os) { *os << (*d.method != '\0' ? d.method : "none"); }

class StoredDeletionTest : public WindowFixture, public testing::WithParamInterface<StoredDeletion> {
protected:
    std::string PortSectionLines() const override
    {
        const std::string method = GetParam().method;
        return method.empty() ? std::string() : "File Deletion method=i:" + method + "\n";
    }
};

TEST_P(StoredDeletionTest, ShowsItsEraseBoxes)
{
    const StoredDeletion& d = GetParam();
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_ERASE_AFTER), d.byAge ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_ERASE_MAX_FILES), d.byCount ? ui::BST_CHECKED : ui::BST_UNCHECKED);
}

INSTANTIATE_TEST_SUITE_P(Methods, StoredDeletionTest,
                         testing::Values(StoredDeletion{"1043", true, false}, StoredDeletion{"1044", false, true},
                                         StoredDeletion{"1045", false, false}, StoredDeletion{"", false, false},
                                         StoredDeletion{"0", false, false},
                                         // Outside the three: erasing by count.
                                         StoredDeletion{"1042", false, true}, StoredDeletion{"1046", false, true},
                                         StoredDeletion{"-1", false, true}));

// The network port: each IP source has a section of its own.
class IpSourceSizeTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4799999000_01"; }
    std::string PortSectionLines() const override { return "Max Size=i:25\n"; }

    void Source(const char* last)
    {
        const std::array<const char*, 4> address{"239", "1", "2", last};
        for (int i = 0; i < 4; ++i)
            Inside().controls.ipAddress->Field(i)->setText(QString::fromLatin1(address[std::size_t(i)]));
        dlg->SetDlgItemText(IDC_FREQUENCY, QStringLiteral("5000"));
        dlg->OnKillfocusIpAddress();
        ASSERT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2." + last + ":5000");
    }
    void Size(int mb)
    {
        dlg->SetDlgItemInt(IDC_FILE_SIZE, mb);
        dlg->OnKillfocusFileSize();
        ASSERT_EQ(Inside().maxSizeMb, mb);
    }
    static int StoredSize() { return ProfileSection::ReadInt("Max Size"); }
};

TEST_F(IpSourceSizeTest, ANewSourceKeepsTheSizeInUse)
{
    // The source section made at start holds the port's size, and the
    // window shows it.
    EXPECT_EQ(Inside().maxSizeMb, 25);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE), QStringLiteral("25"));
    EXPECT_EQ(StoredSize(), 25);

    Size(40);
    Source("3");
    EXPECT_EQ(StoredSize(), 40);
    Source("4");
    EXPECT_EQ(StoredSize(), 40);
    Size(30);
    // Back to the source before: its own size comes back with its section.
    Source("3");
    EXPECT_EQ(Inside().maxSizeMb, 40);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE), QStringLiteral("40"));
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
}
