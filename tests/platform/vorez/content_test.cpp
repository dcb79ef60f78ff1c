// What each kind of port delivers, read through the channel and checked
// with the verifier and byte by byte.
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kAsi = 4702145000, kSdi = 4702154000, kRf = 4702138000, kSat = 4702137000;
// One record is 2068 bytes, a whole multiple of 188, so a file cut in 188-byte units can end
// exactly on a record boundary or between two.
constexpr int kRecord = 11 * 188; // the built-in L.3 record

// Tests here run the helpers in one order: Attach binds dev and ch, Demod sets up a demodulating
// port, Receive starts reception and returns bytes for the verifier. A fatal assertion inside a
// void helper ends that helper only; the test body carries on and its later calls report failures
// of their own.
class VzSimContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset comes first and fast mode second; tests that reset again in a loop repeat both
        // calls in this order.
        vzsim::Reset();
        vzsim::SetFastMode(true);
    }
    void TearDown() override { vzsim::Reset(); }

    void Attach(std::int64_t serial, int port)
    {
        ASSERT_EQ(dev.AttachToSerial(serial), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, port), VOREZ_OK);
    }
    // Sets the IO standard, the frequency and the demodulation parameters before the receive mode.
    // The sampleRate argument matters only for VZ_MOD_IQDIRECT.
    void Demod(int modType, std::int64_t hz, int rxMode = VZ_RXMODE_ST188, int sampleRate = 0)
    {
        VzDemodPars d;
        d.modType = modType;
        // VzDemodPars holds its parameters in a union, so the member filled has to be the one
        // modType selects. Other types, such as VZ_MOD_DAB, go in with the union as constructed.
        if (modType == VZ_MOD_IQDIRECT)
            d.u.iq = {8000000, 0, sampleRate};
        if (modType == VZ_MOD_DVBS2)
            d.u.dvbs2 = {0xF, 3, 48, 12, -1};
        ASSERT_EQ(ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1), VOREZ_OK);
        ASSERT_EQ(ch.SetTunerFrequency(hz, -1), VOREZ_OK);
        ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
        // With rxMode 0 SetRxMode is not called and the port keeps the mode it has; the I/Q test
        // relies on this.
        if (rxMode > 0) {
            ASSERT_EQ(ch.SetRxMode(rxMode), VOREZ_OK);
        }
    }
    // Uses EXPECT because gtest's fatal assertions need a function returning void. After a failed
    // call the caller still gets a buffer of the requested size, zero where nothing was written.
    std::vector<std::uint8_t> Receive(int bytes)
    {
        EXPECT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        std::vector<std::uint8_t> buf(static_cast<size_t>(bytes));
        EXPECT_EQ(ch.Read(buf.data(), bytes), VOREZ_OK);
        return buf;
    }

    // Declared before ch, so ch is destroyed first and the device outlives the channel attached to
    // it.
    VzDevice dev;
    VzInpChannel ch;
};

TEST_F(VzSimContent, TransportStreamPacketsAreCompleteAndCounted)
{
    struct Row {
        int port, packet;
    } rows[] = {{1, 188}, {2, 204}};
    // Device and channel are local to the loop body, so they are gone before the next turn resets
    // the simulator.
    for (const auto& r : rows) {
        vzsim::Reset();
        vzsim::SetFastMode(true);
        VzDevice d;
        VzInpChannel c;
        ASSERT_EQ(d.AttachToSerial(kAsi), VOREZ_OK);
        ASSERT_EQ(c.AttachToPort(d, r.port), VOREZ_OK);
        ASSERT_EQ(c.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        // Exactly 2000 packets, 376000 or 408000 bytes, so the unit count below leaves no part of
        // a packet over.
        std::vector<std::uint8_t> buf(static_cast<size_t>(r.packet) * 2000);
        ASSERT_EQ(c.Read(buf.data(), static_cast<int>(buf.size())), VOREZ_OK);
        const auto v = vzsim::VerifyBuffer(buf.data(), buf.size());
        EXPECT_TRUE(v.intact) << vzsim::FormatReport(v);
        EXPECT_EQ(v.unitSize, r.packet);
        EXPECT_EQ(v.units, 2000);
        // PAT first, with its CRC-protected section for PMT PID 0x100.
        EXPECT_EQ(buf[0], 0x47);
        // 0x40 is the payload unit start flag with the upper PID bits zero; with the zero in byte
        // 2 the PID is 0, that of the PAT.
        EXPECT_EQ(buf[1], 0x40);
        EXPECT_EQ(buf[2], 0x00);
        EXPECT_EQ(buf[5], 0x00) << "table id of the PAT";
        // The section starts at byte 5, after the 4-byte header and the pointer field. Its 8
        // header bytes and the program number put the PMT PID in bytes 15 and 16. The mask drops
        // three reserved bits: 0xE1 & 0x1F is 1, and 1 << 8 | 0x00 is 0x100.
        EXPECT_EQ((buf[15] & 0x1F) << 8 | buf[16], 0x100);
        int pck = 0, clk = 0, lock = 0, res = 0;
        ASSERT_EQ(c.GetStatus(pck, clk, lock, res), VOREZ_OK);
        EXPECT_EQ(pck, r.packet == 188 ? VZ_PCKSIZE_188 : VZ_PCKSIZE_204);
    }
}

TEST_F(VzSimContent, RawModeStartsInsideAPacket)
{
    Attach(kAsi, 1);
    ASSERT_EQ(ch.SetRxMode(VZ_RXMODE_STRAW), VOREZ_OK);
    auto buf = Receive(188 * 100);
    const auto v = vzsim::VerifyBuffer(buf.data(), buf.size());
    // The raw stream begins 100 bytes into a packet, so 88 bytes of that packet come before the
    // first sync byte.
    EXPECT_EQ(v.leadingBytes, 188 - 100);
    EXPECT_NE(buf[0], 0x47);
}

// Full frames carry 10-bit symbols packed without gaps, hence the factor 5/4: 625 * 1728 symbols
// take 1350000 bytes, and 1125 * 5280 take 7425000.
TEST_F(VzSimContent, SdiFramesHaveTheStandardsSizeAndCountUp)
{
    struct Row {
        int port, standard;
        std::int64_t frameSize;
    } rows[] = {{1, 89, 625 * 1728 * 5 / 4}, {2, 67, 1125 * 5280 * 5 / 4}, {3, 56, 1125 * 5280 * 5 / 4}};
    for (const auto& r : rows) {
        vzsim::Reset();
        vzsim::SetFastMode(true);
        VzDevice d;
        VzInpChannel c;
        ASSERT_EQ(d.AttachToSerial(kSdi), VOREZ_OK);
        ASSERT_EQ(c.AttachToPort(d, r.port), VOREZ_OK);
        int value = 0, sub = 0;
        ASSERT_EQ(c.DetectIoStd(value, sub), VOREZ_OK);
        EXPECT_EQ(sub, r.standard);
        // Passes on the value and standard just detected, so the port is configured for the signal
        // it carries before the SDI receive mode is chosen.
        ASSERT_EQ(c.SetIoConfig(VZ_IOCONFIG_IOSTD, value, sub), VOREZ_OK);
        ASSERT_EQ(c.SetRxMode(VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL), VOREZ_OK);
        ASSERT_EQ(c.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
        EXPECT_EQ(VzSdiFrameSize(r.standard, true), r.frameSize);
        std::vector<std::uint8_t> all;
        std::vector<std::uint8_t> frame(static_cast<size_t>(r.frameSize));
        for (int i = 0; i < 3; ++i) {
            // ReadFrame takes the capacity in size and returns the frame's length there, so size
            // is set afresh for each frame.
            int size = static_cast<int>(frame.size());
            ASSERT_EQ(c.ReadFrame(frame.data(), size, 200), VOREZ_OK);
            ASSERT_EQ(size, r.frameSize);
            // The frames are joined in the order read, which lets the verifier check the count
            // from one to the next as well as their content.
            all.insert(all.end(), frame.begin(), frame.end());
        }
        // Only the stated capacity is a byte short; the buffer itself is full size. This read
        // comes after the three frames are collected, so it has no part in the verified data.
        int tooSmall = static_cast<int>(r.frameSize - 1);
        EXPECT_EQ(c.ReadFrame(frame.data(), tooSmall, 200), VOREZ_E_BUF_TOO_SMALL);
        const auto v = vzsim::VerifyBuffer(all.data(), all.size());
        EXPECT_TRUE(v.intact) << vzsim::FormatReport(v);
        EXPECT_EQ(v.kind, vzsim::StreamKind::Sdi);
        EXPECT_EQ(v.units, 3);
    }
}

// With 8 bits a symbol takes one byte, so the frame is 5940000 bytes instead of the 7425000 of the
// packed 10-bit form.
TEST_F(VzSimContent, EightBitSdiFramesAreSmaller)
{
    Attach(kSdi, 2);
    ASSERT_EQ(ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_HDSDI, 67), VOREZ_OK);
    ASSERT_EQ(ch.SetRxMode(VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL | VZ_RXMODE_SDI_8B), VOREZ_OK);
    ASSERT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    // 8388608 bytes would hold the 10-bit frame too, so the size returned shows which form was
    // delivered.
    std::vector<std::uint8_t> frame(8 << 20);
    int size = static_cast<int>(frame.size());
    ASSERT_EQ(ch.ReadFrame(frame.data(), size, 200), VOREZ_OK);
    EXPECT_EQ(size, 1125 * 5280);
    EXPECT_EQ(frame[6], 8);
}

TEST_F(VzSimContent, IqSamplesCountAndRateFollowsTheSampleRate)
{
    Attach(kRf, 3);
    Demod(VZ_MOD_IQDIRECT, 506'000'000, 0, 9'142'857);
    // A sample takes 4 bytes, so this is 100000 samples. The same 32 bits per sample give the rate
    // expected below: 32 * 9142857 = 292571424 bit/s.
    auto buf = Receive(4 * 100000);
    const auto v = vzsim::VerifyBuffer(buf.data(), buf.size());
    EXPECT_TRUE(v.intact) << vzsim::FormatReport(v);
    EXPECT_EQ(v.kind, vzsim::StreamKind::Iq);
    EXPECT_EQ(v.units, 100000);
    int rate = 0;
    ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
    EXPECT_EQ(rate, 32 * 9'142'857);
}

TEST_F(VzSimContent, DabEnsembleAsEtiAndServicesAsTheirOwnStreams)
{
    Attach(kRf, 4);
    Demod(VZ_MOD_DAB, 202'928'000, VZ_RXMODE_STRAW);
    // An ETI frame is 6144 bytes for 24 ms, which is the 2048000 bit/s expected below; 300 frames
    // cover 7.2 seconds of signal.
    auto eti = Receive(6144 * 300);
    auto v = vzsim::VerifyBuffer(eti.data(), eti.size());
    EXPECT_TRUE(v.intact) << vzsim::FormatReport(v);
    EXPECT_EQ(v.kind, vzsim::StreamKind::Eti);
    EXPECT_EQ(v.units, 300);
    // The sync word starts at byte 1 of a frame, so this index is its first byte in the second
    // frame.
    EXPECT_EQ(eti[6144 * 1 + 1], 0xF8) << "second frame has the other sync word";
    int rate = 0;
    ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
    EXPECT_EQ(rate, 2'048'000);

    struct Row {
        int subch, type, kbps;
        std::uint8_t b0, b1;
    } rows[] = {{1, VZ_DAB_STREAM_MPEG, 128, 0xFF, 0xFD}, {2, VZ_DAB_STREAM_AAC, 96, 0xFF, 0xF1}};
    // Reception is still running from the ensemble read, and the selection changes on the live
    // channel. The first byte read afterwards must already be the start of an audio frame.
    for (const auto& r : rows) {
        VzStreamSelPars sel;
        sel.type = VZ_STREAMSEL_DAB;
        sel.u.dab = {r.subch, 0, 0, 0, 0, r.type};
        ASSERT_EQ(ch.SetStreamSelection(sel), VOREZ_OK);
        // Room for two frames. In 24 ms a sub-channel of 128 kbit/s carries 128 * 3 = 384 bytes,
        // one of 96 kbit/s 288.
        std::vector<std::uint8_t> s(static_cast<size_t>(r.kbps * 3 * 2));
        ASSERT_EQ(ch.Read(s.data(), static_cast<int>(s.size())), VOREZ_OK);
        const size_t frame = static_cast<size_t>(r.kbps * 3);
        EXPECT_EQ(s[0], r.b0);
        EXPECT_EQ(s[1], r.b1);
        EXPECT_EQ(s[frame], r.b0) << "one frame per 24 ms of the sub-channel's rate";
        EXPECT_EQ(s[frame + 1], r.b1);
        ASSERT_EQ(ch.GetTsRateBps(rate), VOREZ_OK);
        EXPECT_EQ(rate, r.kbps * 1000);
    }
    VzStreamSelPars bad;
    bad.type = VZ_STREAMSEL_DAB;
    bad.u.dab = {42, 0, 0, 0, 0, 0};
    // A sub-channel the port cannot deliver is refused at selection and not left for a later Read
    // to report.
    EXPECT_EQ(ch.SetStreamSelection(bad), VOREZ_E_INVALID_ARG);
}

TEST_F(VzSimContent, L3RecordsInBothL3Modes)
{
    for (int mode : {VZ_RXMODE_L3BB, VZ_RXMODE_L3FULL}) {
        vzsim::Reset();
        vzsim::SetFastMode(true);
        // A local device, because dev is attached to the ASI card after the loop.
        VzDevice d;
        ASSERT_EQ(d.AttachToSerial(kSat), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(d, 1), VOREZ_OK);
        Demod(VZ_MOD_DVBS2, 1'550'000'000, mode);
        auto buf = Receive(kRecord * 50);
        const auto v = vzsim::VerifyBuffer(buf.data(), buf.size());
        EXPECT_TRUE(v.intact) << vzsim::FormatReport(v);
        EXPECT_EQ(v.kind, vzsim::StreamKind::L3);
        EXPECT_EQ(v.unitSize, kRecord);
        EXPECT_EQ(buf[2], mode == VZ_RXMODE_L3FULL ? 2 : 1);
        EXPECT_NE(buf[0], 0x47);
        // Half of 50 records is 25 * 2068 = 51700, a record boundary, so the changed byte is
        // number 100 of one record and counts as a single content error.
        buf[buf.size() / 2 + 100] ^= 0x10; // inside a record's payload
        EXPECT_EQ(vzsim::VerifyBuffer(buf.data(), buf.size()).contentErrors, 1);
        // The member channel outlives d and is attached again on the next turn, so it has to let
        // go of the port here.
        ASSERT_EQ(ch.Detach(VZ_DETACH_INSTANT), VOREZ_OK);
    }
    Attach(kAsi, 1);
    EXPECT_EQ(ch.SetRxMode(VZ_RXMODE_L3BB), VOREZ_E_INVALID_MODE) << "ASI has no L.3";
}

// The recorder writes L.3 output in 188-byte units: a file begins and ends
// where its recording did, inside a record or not, and is intact as long as
// it is a whole number of units and every byte is the stream's.
TEST_F(VzSimContent, L3FilesBeginAndEndInsideRecords)
{
    VzDevice d;
    ASSERT_EQ(d.AttachToSerial(kSat), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(d, 1), VOREZ_OK);
    Demod(VZ_MOD_DVBS2, 1'550'000'000, VZ_RXMODE_L3BB);
    const auto stream = Receive(kRecord * 50);
    struct Case {
        const char* what;
        size_t from, to; // the file's part of the stream
        int flipAt;      // a byte changed, from the file's start (-1: none)
        bool intact;
        // The trailing count is what is left over after whole 188-byte units, not the unfinished
        // record: 103400 - 100 bytes are 549 units and 88 bytes. A file ending five units into a
        // record has trailing 0, and its part record is not in units.
        std::int64_t leading, trailing, units, contentErrors; // leading: the part of a record before the first
    } cases[] = {
        {"whole records", 0, stream.size(), -1, true, 0, 0, 50, 0},
        {"begins three units into a record", 3 * 188, stream.size(), -1, true, kRecord - 3 * 188, 0, 49, 0},
        {"ends five units into a record", 0, 49 * kRecord + 5 * 188, -1, true, 0, 0, 49, 0},
        {"begins at any byte, ends a whole number of units later", 100, 100 + 500 * 188, -1, true, kRecord - 100, 0, 44,
         0},
        {"not a whole number of units", 0, stream.size() - 100, -1, false, 0, 88, 49, 0},
        {"a byte changed in the record it begins in", 3 * 188, stream.size(), 20, false, kRecord - 3 * 188, 0, 49, 1},
        {"a byte changed in the record it ends in", 0, 49 * kRecord + 5 * 188, 49 * kRecord + 300, false, 0, 0, 49, 1},
    };
    // In the fourth case 94000 bytes less the leading 1968 leave 92032, which is 44 whole records
    // and 1040 bytes of the next. The last two cases show that a changed byte is found in part
    // records too, though units does not count them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> file(stream.begin() + long(c.from), stream.begin() + long(c.to));
        if (c.flipAt >= 0)
            file[size_t(c.flipAt)] ^= 0x10;
        const auto v = vzsim::VerifyBuffer(file.data(), file.size());
        EXPECT_EQ(v.kind, vzsim::StreamKind::L3);
        EXPECT_EQ(v.intact, c.intact) << vzsim::FormatReport(v);
        EXPECT_EQ(v.leadingBytes, c.leading);
        EXPECT_EQ(v.trailingBytes, c.trailing);
        EXPECT_EQ(v.units, c.units);
        EXPECT_EQ(v.contentErrors, c.contentErrors);
    }
    // A record lost between two others is a gap.
    auto lost = stream;
    // Takes out record 10 whole, so the length stays a multiple of the record size and only the
    // jump from record 9 to 11 gives the loss away.
    lost.erase(lost.begin() + 10 * kRecord, lost.begin() + 11 * kRecord);
    const auto v = vzsim::VerifyBuffer(lost.data(), lost.size());
    EXPECT_EQ(v.gaps, 1);
    EXPECT_FALSE(v.intact);
}

TEST_F(VzSimContent, FilePlayedInALoop)
{
    const testsupport::TempDir dir("vzfile");
    const std::string path = dir.file("in.bin");
    std::vector<std::uint8_t> data(1000);
    // The pattern repeats every 256 bytes and 1000 is no multiple of that, so the wrap shows: byte
    // 1000 must be 3 again, where a pattern running on would give 91.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The stream is a temporary, closed and flushed at the end of this statement, so the data is
    // on disk before the configuration names the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), 1000);
    std::string err;
    ASSERT_TRUE(
        vzsim::LoadConfigText("[device 3]\ntype = 2145\nport 1 = ASI asi\nport 1 source = file:" + path + "\n", &err))
        << err;
    vzsim::SetFastMode(true);
    Attach(3, 1);
    // Two and a half passes through the 1000-byte file, so the read crosses its end twice.
    auto buf = Receive(2500);
    for (size_t i = 0; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], data[i % 1000]) << i;
}

} // namespace
