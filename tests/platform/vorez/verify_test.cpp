// The checker of recordings: intact streams pass, and each kind of damage
// (lost, repeated, corrupted, cut) is found and counted.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Takes known streams from simulated ports, damages copies in memory at chosen offsets and
// compares the counts that vzsim::VerifyBuffer reports. Stream supplies most of the data: it
// resets the simulator, reads in fast mode and resets again, so the returned buffer stands alone.
// Ports that need a demodulator set up first are read inside their tests. Erase and Repeat shift
// the bytes behind them, so offsets and lengths must be multiples of the unit size to keep later
// units aligned. Small hand-made buffers cover broken length and format fields.
std::vector<std::uint8_t> Stream(std::int64_t serial, int port, size_t bytes)
{
    vzsim::Reset();
    vzsim::SetFastMode(true);
    VzDevice dev;
    VzInpChannel ch;
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(dev.AttachToSerial(serial), VOREZ_OK);
    EXPECT_EQ(ch.AttachToPort(dev, port), VOREZ_OK);
    EXPECT_EQ(ch.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    std::vector<std::uint8_t> buf(bytes);
    EXPECT_EQ(ch.Read(buf.data(), static_cast<int>(bytes)), VOREZ_OK);
    vzsim::Reset();
    return buf;
}

void Erase(std::vector<std::uint8_t>& v, size_t at, size_t n)
{
    // The range from at to at + n must lie inside v.
    v.erase(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n));
}
void Repeat(std::vector<std::uint8_t>& v, size_t at, size_t n)
{
    // Copied out first, because a vector may not insert a range of its own elements into itself.
    std::vector<std::uint8_t> copy(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n));
    v.insert(v.begin() + static_cast<long>(at + n), copy.begin(), copy.end());
}

TEST(VzSimVerify, TransportStreamDamageIsFound)
{
    const auto good = Stream(4702145000, 1, 188 * 5000);
    // A packet whose sync byte is hit cannot be counted, so that row expects one sync error and
    // also one gap of one lost packet. Cutting 100 bytes off the last packet leaves 188 - 100 = 88
    // trailing bytes and no gap, as nothing follows it.
    struct Row {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::int64_t gaps, lost, duplicates, syncErrors, trailing;
    } rows[] = {
        {"intact", [](auto&) {}, 0, 0, 0, 0, 0},
        {"three packets lost", [](auto& v) { Erase(v, 188 * 1000, 188 * 3); }, 1, 3, 0, 0, 0},
        {"a packet repeated", [](auto& v) { Repeat(v, 188 * 2000, 188); }, 0, 0, 1, 0, 0},
        {"a sync byte hit", [](auto& v) { v[188 * 300] = 0x00; }, 1, 1, 0, 1, 0},
        {"cut inside the last packet", [](auto& v) { v.erase(v.end() - 100, v.end()); }, 0, 0, 0, 0, 88},
    };
    for (const auto& r : rows) {
        // Every row starts from a fresh copy, so its counts come from one kind of damage.
        auto v = good;
        r.damage(v);
        const auto rep = vzsim::VerifyBuffer(v.data(), v.size());
        EXPECT_EQ(rep.kind, vzsim::StreamKind::Ts) << r.what;
        EXPECT_EQ(rep.gaps, r.gaps) << r.what << "\n" << vzsim::FormatReport(rep);
        EXPECT_EQ(rep.lostUnits, r.lost) << r.what;
        // A lower bound, unlike the other counts, which must match exactly.
        EXPECT_GE(rep.duplicates, r.duplicates) << r.what;
        EXPECT_EQ(rep.syncErrors, r.syncErrors) << r.what;
        EXPECT_EQ(rep.trailingBytes, r.trailing) << r.what;
        // Converted to std::string because comparing two character pointers would compare
        // addresses and not text.
        EXPECT_EQ(rep.intact, std::string(r.what) == "intact") << r.what;
    }
    // A changed continuity counter alone is found too.
    auto v = good;
    // The low four bits of byte 3 in a packet header are the continuity counter. The XOR changes
    // only those, turning 2 into 7 for example, and leaves the flags above them alone.
    v[188 * 40 + 3] ^= 0x05;
    EXPECT_GE(vzsim::VerifyBuffer(v.data(), v.size()).ccErrors, 1);
}

TEST(VzSimVerify, FramedKindsFindLostAndRepeatedUnits)
{
    struct Row {
        const char* what;
        std::int64_t serial;
        int port;
        size_t unit, count;
        vzsim::StreamKind kind;
    } rows[] = {
        {"SDI", 4702154000, 1, 625 * 1728 * 5 / 4, 6, vzsim::StreamKind::Sdi},
        {"ETI", 0, 0, 6144, 40, vzsim::StreamKind::Eti},
    };
    for (const auto& r : rows) {
        std::vector<std::uint8_t> good;
        // Serial 0 marks the row that cannot use Stream, because its port must be given a
        // demodulation before receiving starts.
        if (r.serial) {
            good = Stream(r.serial, r.port, r.unit * r.count);
        } else {
            vzsim::Reset();
            vzsim::SetFastMode(true);
            VzDevice dev;
            VzInpChannel ch;
            ASSERT_EQ(dev.AttachToSerial(4702138000), VOREZ_OK);
            ASSERT_EQ(ch.AttachToPort(dev, 4), VOREZ_OK);
            VzDemodPars d;
            d.modType = VZ_MOD_DAB;
            ch.SetTunerFrequency(202'928'000, -1);
            ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
            ch.SetRxControl(VZ_RXCTRL_RCV);
            good.resize(r.unit * r.count);
            ASSERT_EQ(ch.Read(good.data(), static_cast<int>(good.size())), VOREZ_OK);
        }
        auto rep = vzsim::VerifyBuffer(good.data(), good.size());
        EXPECT_TRUE(rep.intact) << r.what << vzsim::FormatReport(rep);
        EXPECT_EQ(rep.kind, r.kind);
        EXPECT_EQ(rep.units, static_cast<std::int64_t>(r.count));
        auto lost = good;
        // Takes out units 2 and 3, which are neighbours: one gap, two units lost.
        Erase(lost, r.unit * 2, r.unit * 2);
        rep = vzsim::VerifyBuffer(lost.data(), lost.size());
        EXPECT_EQ(rep.gaps, 1) << r.what;
        EXPECT_EQ(rep.lostUnits, 2) << r.what;
        auto dup = good;
        // Unit 3 now stands twice in a row.
        Repeat(dup, r.unit * 3, r.unit);
        rep = vzsim::VerifyBuffer(dup.data(), dup.size());
        EXPECT_FALSE(rep.intact) << r.what;
        EXPECT_GE(rep.duplicates, 1) << r.what;
    }
}

TEST(VzSimVerify, SdiHeaderFrameCountMustMatch)
{
    const size_t frame = 625 * 1728 * 5 / 4;
    const auto frames = Stream(4702154000, 1, frame * 3);
    // Puts a 54-byte header in front of the same three intact frames, so any difference in the
    // report comes from the two header fields passed in.
    auto withHeader = [&](std::uint32_t count, std::uint32_t frameSize) {
        std::vector<std::uint8_t> f(54, 0);
        f[0] = '.';
        f[1] = 's';
        f[2] = 'd';
        f[3] = 'i';
        f[6] = 112;
        f[7] = 1;
        // Both fields are stored high byte first. A frame size of 1,350,000 is 0x00149970 and is
        // written as 00 14 99 70.
        for (int i = 0; i < 4; ++i)
            f[8 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(frameSize >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i)
            f[12 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
        f[29] = 0x80; // two fields: 54-byte header
        f.insert(f.end(), frames.begin(), frames.end());
        return vzsim::VerifyBuffer(f.data(), f.size());
    };
    // Three frames follow the header. Counts of 3 and 9 pass, 9 being three laps of three, while 0
    // and 2 are errors.
    EXPECT_TRUE(withHeader(3, frame).intact);
    EXPECT_EQ(withHeader(0, frame).headerErrors, 1) << "count never written";
    EXPECT_EQ(withHeader(2, frame).headerErrors, 1);
    EXPECT_TRUE(withHeader(9, frame).intact) << "a loop file counts every lap";
    EXPECT_EQ(withHeader(3, 1234).headerErrors, 1);
}

TEST(VzSimVerify, IqAndUnknownContent)
{
    vzsim::Reset();
    vzsim::SetFastMode(true);
    VzDevice dev;
    VzInpChannel ch;
    ASSERT_EQ(dev.AttachToSerial(4702138000), VOREZ_OK);
    ASSERT_EQ(ch.AttachToPort(dev, 3), VOREZ_OK);
    VzDemodPars d;
    d.modType = VZ_MOD_IQDIRECT;
    d.u.iq = {8000000, 0, 9142857};
    ch.SetTunerFrequency(506'000'000, -1);
    ASSERT_EQ(ch.SetDemodControl(d), VOREZ_OK);
    ch.SetRxControl(VZ_RXCTRL_RCV);
    std::vector<std::uint8_t> iq(4 * 200000);
    ASSERT_EQ(ch.Read(iq.data(), static_cast<int>(iq.size())), VOREZ_OK);
    auto rep = vzsim::VerifyBuffer(iq.data(), iq.size());
    EXPECT_TRUE(rep.intact) << vzsim::FormatReport(rep);
    // Changed in a copy, because iq itself must still be undamaged for the loss test below.
    auto tone = iq;
    // At four bytes a sample this is the first byte of sample 1000. One flipped bit must count as
    // exactly one content error.
    tone[4 * 1000] ^= 0x02; // an I value
    rep = vzsim::VerifyBuffer(tone.data(), tone.size());
    EXPECT_FALSE(rep.intact);
    EXPECT_EQ(rep.contentErrors, 1);
    // Five whole samples go missing from sample 70,000 on. The count of 5 requires the checker to
    // pick up the signal again behind the hole.
    Erase(iq, 4 * 70000, 4 * 5);
    rep = vzsim::VerifyBuffer(iq.data(), iq.size());
    EXPECT_EQ(rep.lostUnits, 5);

    std::vector<std::uint8_t> junk(10000, 0x11);
    rep = vzsim::VerifyBuffer(junk.data(), junk.size());
    EXPECT_EQ(rep.kind, vzsim::StreamKind::Unknown);
    EXPECT_FALSE(rep.intact);
    // Empty input, even with a null pointer, must be handled and must not pass as intact.
    EXPECT_FALSE(vzsim::VerifyBuffer(nullptr, 0).intact);
}

TEST(VzSimVerify, DamagedUnitSizesEndTheCheckInsideTheData)
{
    // A record length that wraps to a record shorter than its header.
    std::vector<std::uint8_t> l3(40, 0);
    // Read high byte first, bytes 8 to 11 give 0xFFFFFFF4, which is 12 below 2^32. Adding a header
    // size of 12 or more in 32 bits wraps to a small number, and a checker stepping by it could
    // stand still or run astray. No unit may be counted.
    l3[0] = 'L';
    l3[1] = '3';
    l3[8] = 0xFF;
    l3[9] = 0xFF;
    l3[10] = 0xFF;
    l3[11] = 0xF4;
    auto rep = vzsim::VerifyBuffer(l3.data(), l3.size());
    EXPECT_EQ(rep.kind, vzsim::StreamKind::L3);
    EXPECT_EQ(rep.units, 0);
    EXPECT_FALSE(rep.intact);

    // Frames of an unknown video standard, one frame mark right after another.
    std::vector<std::uint8_t> sdi(20, 0);
    for (size_t at : {size_t{0}, size_t{8}})
        std::memcpy(sdi.data() + at, "SDIF", 4);
    // Bytes 4 to 6 lie between the two marks at 0 and 8, so both marks stay whole.
    sdi[4] = 0xFF;
    sdi[5] = 0xFF;
    sdi[6] = 10;
    rep = vzsim::VerifyBuffer(sdi.data(), sdi.size());
    EXPECT_EQ(rep.kind, vzsim::StreamKind::Sdi);
    EXPECT_EQ(rep.syncErrors, 1);
    EXPECT_FALSE(rep.intact);
}

TEST(VzSimVerify, AByteChangedInsideAUnitIsFound)
{
    const size_t sdiFrame = 625 * 1728 * 5 / 4;
    // The offset at is a packet number times the packet size plus a position in it: 188 * 1002 +
    // 100 is byte 100 of packet 1002, and 188 * 1006 - 1 is the last byte of packet 1005. In the
    // 204-byte row, position 195 lies in the 16 parity bytes after the first 188.
    struct Row {
        const char* what;
        std::int64_t serial;
        int port;
        size_t bytes, at;
    } rows[] = {
        {"188-byte TS, middle of a video packet's payload", 4702145000, 1, 188 * 2000, 188 * 1002 + 100},
        {"188-byte TS, last byte of a NULL packet", 4702145000, 1, 188 * 2000, 188 * 1006 - 1},
        {"188-byte TS, inside the PAT", 4702145000, 1, 188 * 2000, 188 * 64 + 10},
        {"188-byte TS, inside the PMT", 4702145000, 1, 188 * 2000, 188 * 65 + 20},
        {"204-byte TS, in the parity bytes", 4702145000, 2, 204 * 2000, 204 * 1002 + 195},
        {"SDI, middle of a frame", 4702154000, 1, sdiFrame * 4, sdiFrame * 2 + sdiFrame / 2},
    };
    for (const auto& r : rows) {
        auto v = Stream(r.serial, r.port, r.bytes);
        // Shows that the stream passes before the change, so the error found afterwards can only
        // come from the changed byte.
        ASSERT_TRUE(vzsim::VerifyBuffer(v.data(), v.size()).intact) << r.what;
        // XOR alters the byte whatever it held; storing a fixed value might leave it the same.
        v[r.at] ^= 0x01;
        const auto rep = vzsim::VerifyBuffer(v.data(), v.size());
        EXPECT_FALSE(rep.intact) << r.what << "\n" << vzsim::FormatReport(rep);
        EXPECT_EQ(rep.contentErrors, 1) << r.what;
        // The change must be reported as content alone. The sum is zero only if none of these four
        // counts was raised.
        EXPECT_EQ(rep.gaps + rep.duplicates + rep.syncErrors + rep.ccErrors, 0) << r.what;
    }
}

} // namespace
