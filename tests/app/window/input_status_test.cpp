// The live input status as the window's refresh shows it from the polling
// thread's caches: lock gained and lost, the LEDs, the bit rate, the packet
// size, the SDI standard and the RF level.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"

#include "core/KelvraApp.h"
#include "engine/recording/FileWritingThread.h"

#include <vorez/VzSim.h>
#include <vorez/VzVidStdInfo.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using namespace testsupport;

class InputStatusTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4700235000_01"; }
};

TEST_F(InputStatusTest, LockLostAndRegainedIsReportedOnceEachWithTheLeds)
{
    // The reports are not cleared in this test, so the counts add up: one synchronisation here,
    // two after the signal has returned.
    ASSERT_TRUE(Until([&] { return Reported(LOG_INFO, "RF input is synchronised") == 1; }));
    // The LED value 0 stands for a good state; signalLed goes to 1 when the signal is lost below.
    ASSERT_TRUE(Until(
        [&] { return Inside().controls.signalLed->GetCheck() == 0 && Inside().controls.tsSyncLed->GetCheck() == 0; }));
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_PACKET_SIZE) == QStringLiteral("188"); }));
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_BIT_RATE) == QStringLiteral("24.128"); }))
        << dlg->GetDlgItemText(IDC_BIT_RATE).toStdString();
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE_UNIT), QStringLiteral("Mbps"));
    EXPECT_EQ(Reported(LOG_INFO, "Input Signal Detected"), 1);

    // The simulated signal is dropped under the running window. The change arrives through polling
    // and refresh, so each effect is awaited and not read at once.
    ASSERT_TRUE(vzsim::SetSignal(4700235000, 1, false));
    ASSERT_TRUE(Until([&] { return Reported(LOG_ALARM, "RF input synchronisation lost") == 1; }));
    EXPECT_TRUE(Until([&] { return Inside().controls.signalLed->GetCheck() == 1; }));
    EXPECT_TRUE(Until([&] { return Reported(LOG_ALARM, "Input Signal Lost") == 1; }));
    // The caption flashes once for the loss.
    EXPECT_EQ(boxes.flashes, std::vector<int>{1});

    ASSERT_TRUE(vzsim::SetSignal(4700235000, 1, true));
    ASSERT_TRUE(Until([&] { return Reported(LOG_INFO, "RF input is synchronised") == 2; }));
    EXPECT_TRUE(Until([&] { return Inside().controls.signalLed->GetCheck() == 0; }));
    // Each change once, however many refreshes ran.
    EXPECT_EQ(Reported(LOG_ALARM, "RF input synchronisation lost"), 1);
    // Still the single flash of the loss: regaining the signal must not add another.
    EXPECT_EQ(boxes.flashes, std::vector<int>{1});
}

TEST_F(InputStatusTest, TheRfLevelBarShowsTheLevelInDbm)
{
    VzStatistic level;
    level.id = 5; // tenths of a dBmV
    level.valueType = VZ_STAT_VT_INT;
    level.value.i = 0;
    ASSERT_TRUE(vzsim::SetStatistic(4700235000, 1, level));
    // 0 dBmV across 75 ohms is about -48.75 dBm, which the text shows rounded as -48.8.
    ASSERT_TRUE(Until([&] { return Inside().controls.rfLevelBar->text() == QStringLiteral("-48.8 dBm"); }))
        << Inside().controls.rfLevelBar->text().toStdString();
    // The bar counts in tenths of a dBm and drops the fraction: -487.5 becomes -487, where the
    // text was rounded the other way.
    EXPECT_EQ(Inside().controls.rfLevelBar->GetPos(), -487);
    // -300 tenths are -30 dBmV, about -78.8 dBm; the bar then shows a word in place of the number.
    level.value.i = -300; // below the bar
    ASSERT_TRUE(vzsim::SetStatistic(4700235000, 1, level));
    ASSERT_TRUE(Until([&] { return Inside().controls.rfLevelBar->text() == QStringLiteral("Minimum"); }))
        << Inside().controls.rfLevelBar->text().toStdString();
}

class SdiStatusTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702154000_01"; }
};

TEST_F(SdiStatusTest, TheDetectedStandardIsShownAndMakesTheSignalValid)
{
    // On an SDI port the packet size field shows the detected standard, here the 625 lines, and
    // "-" when there is none.
    ASSERT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_PACKET_SIZE) == QStringLiteral("625"); }))
        << dlg->GetDlgItemText(IDC_PACKET_SIZE).toStdString();
    EXPECT_TRUE(Until([&] { return Inside().sdiSignalValid; }));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    // Standard 0 takes the video away. The text and sdiSignalValid are awaited separately, so the
    // test does not rely on which changes first.
    ASSERT_TRUE(vzsim::SetVideoStandard(4702154000, 1, 0));
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_PACKET_SIZE) == QStringLiteral("-"); }));
    EXPECT_TRUE(Until([&] { return !Inside().sdiSignalValid; }));
}

class Sdi12gStatusTest : public WindowFixture {
protected:
    std::string PortKey() const override { return "4702199000_01"; }
    std::string AdapterDescription() const override
    {
        // The video number 54 is the one passed to VzSdiFrameSize below; the two have to be
        // changed together.
        return "[device 4702199000]\ntype = 2199\nport 1 = 12G-SDI 12gsdi\nport 1 video = 54\n";
    }
};

TEST_F(Sdi12gStatusTest, The2160pStandardIsShownWithThe12gRateAndCanBeRecorded)
{
    ASSERT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_PACKET_SIZE) == QStringLiteral("2160p60A"); }))
        << dlg->GetDlgItemText(IDC_PACKET_SIZE).toStdString();
    EXPECT_TRUE(Until([&] { return Inside().sdiSignalValid; }));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_TRUE(Until([&] { return dlg->GetDlgItemText(IDC_BIT_RATE) == QStringLiteral("11.880"); }))
        << dlg->GetDlgItemText(IDC_BIT_RATE).toStdString();
    // Read without waiting, as the rate awaited above is already the Gbps figure: 11.880 and not a
    // value in Mbps.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_BIT_RATE_UNIT), QStringLiteral("Gbps"));

    // Two frames of about 25 MB each, then Stop.
    CKelvraApp& app = GetKelvraApp();
    // Kept in 64 bits because it is multiplied by frame counts. The same value sets how long to
    // record, what the header must say and how large the file must be.
    const std::uint64_t frame = static_cast<std::uint64_t>(VzSdiFrameSize(54, true));
    dlg->OnRecordButton();
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }, 30000)) << StatusText().toStdString();
    // Waits for the bytes of two whole frames, so that Stop does not come before there is enough
    // to check.
    ASSERT_TRUE(Until([&] { return CFileWritingThread::GetInstance().CurrentFileBytes() >= 2 * frame; }, 30000));
    dlg->RouteCommand(IDC_STOP);
    // Ready has to be back before the file is opened, so that the header and the size are read
    // when the recording is over.
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    std::string head(48, '\0');
    std::ifstream file(RecordFile() + ".sdi", std::ios::binary);
    ASSERT_TRUE(file.read(head.data(), 48));
    // Reads a big-endian number of up to four bytes from the header. The cast keeps bytes above
    // 127 from being sign-extended. The width 3840 is stored as 0x0F 0x00: 15 shifted left by 8
    // gives 3840, and the second byte adds 0.
    const auto be = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | static_cast<unsigned char>(head[at + i]);
        return v;
    };
    EXPECT_EQ(be(8, 4), frame);
    EXPECT_EQ(be(31, 2), 3840u);
    EXPECT_EQ(be(33, 2), 2160u);
    // The header's own frame count, from the four bytes after the frame size. It may exceed two,
    // since recording goes on until Stop takes effect.
    const std::uint64_t frames = be(12, 4);
    EXPECT_GE(frames, 2u);
    // The file must be exactly the 48 header bytes plus whole frames: a partial last frame or a
    // wrong count would break the equality.
    EXPECT_EQ(std::filesystem::file_size(RecordFile() + ".sdi"), 48 + frames * frame);
}
