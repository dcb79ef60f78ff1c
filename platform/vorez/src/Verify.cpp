/*
 * Checks a recording against what the simulated generators write and counts the deviations in a
 * report. VerifyFile maps a file and passes it to VerifyBuffer, which detects the kind if none is
 * given and runs the checker for it. The TS, SDI, IQ and L.3 checkers read the counter in a unit,
 * let SeqTrack look for gaps and repeats, and use the same counter to regenerate the unit through
 * Reference and compare it. The ETI checker looks at sync and counter only. Findings raise
 * counters and add notes, and from these VerifyBuffer derives the verdict.
 */
#include <vorez/VzVerify.h>
#include <vorez/VzVidStdInfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CallLog.h"
#include "EtiGenerator.h"
#include "Generator.h"
#include "IqGenerator.h"
#include "L3Generator.h"
#include "SdiGenerator.h"
#include "TsGenerator.h"

namespace vzsim {
namespace {

// Keeps 20 notes and then one closing line, so a badly damaged file cannot fill memory with text.
// The counters in the report go on counting after that.
void Note(VerifyReport& r, std::string s)
{
    if (r.notes.size() < 20)
        r.notes.push_back(std::move(s));
    else if (r.notes.size() == 20)
        r.notes.push_back("(further findings not listed)");
}

// Sequence counter check shared by every kind: expected = last + distance.
struct SeqTrack {
    bool have = false;
    std::int64_t lastUnit = 0;
    std::uint64_t lastSeq = 0;
    std::uint64_t modulo = 0; // 0: full 64 bits

    // The distance between the units, not a fixed step of 1, gives the expected counter, so units
    // the caller stepped over without a readable counter are not reported as missing. With modulo
    // 250, counter 248 at unit 10 makes unit 12 expect 250 % 250 = 0. Whatever is found, tracking
    // goes on from the counter just read, so one gap is reported once and not again for the units
    // after it.
    void See(VerifyReport& r, std::int64_t unit, std::uint64_t seq, const char* what)
    {
        if (r.firstSequence < 0)
            r.firstSequence = static_cast<std::int64_t>(seq);
        r.lastSequence = static_cast<std::int64_t>(seq);
        if (have) {
            std::uint64_t expected = lastSeq + static_cast<std::uint64_t>(unit - lastUnit);
            if (modulo)
                expected %= modulo;
            if (seq != expected) {
                std::uint64_t ahead = seq - expected;
                if (modulo)
                    ahead = (seq + modulo - expected) % modulo;
                // A wrapped counter cannot tell far ahead from slightly behind, so the nearer
                // direction is taken. With modulo 250 and 0 expected, counter 3 is 3 ahead and
                // counts as a gap of 3 units; counter 249 is 249 ahead, at least 125, and counts
                // as going back. With the full 64 bits the sign of the difference decides.
                const bool back = modulo ? ahead >= modulo / 2 : static_cast<std::int64_t>(ahead) < 0;
                if (back) {
                    ++r.duplicates;
                    Note(r, Fmt("%s %lld: counter %llu repeats or goes back (expected %llu)", what,
                                static_cast<long long>(unit), static_cast<unsigned long long>(seq),
                                static_cast<unsigned long long>(expected)));
                } else {
                    ++r.gaps;
                    r.lostUnits += static_cast<std::int64_t>(ahead);
                    Note(r, Fmt("%s %lld: %llu missing before counter %llu", what, static_cast<long long>(unit),
                                static_cast<unsigned long long>(ahead), static_cast<unsigned long long>(seq)));
                }
            }
        }
        have = true;
        lastUnit = unit;
        lastSeq = seq;
    }
};

// The generators are pure functions of the position: a unit that carries its
// index is compared, every byte, with what the generator wrote there.
class Reference {
public:
    Reference(std::unique_ptr<Generator> g, size_t unitSize)
        : generator(std::move(g)),
          unitSize(unitSize),
          buffer(unitSize)
    {
    }
    // First byte of unit `index` within [from, to) that differs, or -1.
    std::int64_t Differs(const std::uint8_t* unit, std::uint64_t index, size_t from = 0, size_t to = SIZE_MAX)
    {
        // PartDiffers takes a pointer to the first byte compared, so the pointer moves on by from
        // while the index still names the whole unit.
        return PartDiffers(unit + from, index, from, to);
    }
    // The same for `part`, which holds only bytes [from, to) of the unit.
    std::int64_t PartDiffers(const std::uint8_t* part, std::uint64_t index, size_t from, size_t to = SIZE_MAX)
    {
        to = std::min(to, unitSize);
        // The whole unit is generated even when only part of it is compared; offsets into buffer
        // are therefore offsets into the unit.
        generator->Fill(index * unitSize, buffer.data(), unitSize);
        if (std::memcmp(part, buffer.data() + from, to - from) == 0)
            return -1;
        // memcmp has found a difference, so this search ends inside the range without a bounds
        // test.
        size_t i = from;
        while (part[i - from] == buffer[i])
            ++i;
        return static_cast<std::int64_t>(i);
    }

private:
    std::unique_ptr<Generator> generator;
    size_t unitSize;
    std::vector<std::uint8_t> buffer;
};

void CheckContent(VerifyReport& r, Reference& ref, const std::uint8_t* unit, std::uint64_t index, const char* what,
                  std::int64_t at, size_t from = 0, size_t to = SIZE_MAX)
{
    // index is the counter read from the unit and selects the reference; at is the place in the
    // recording and appears only in the note. After a gap the two differ, and the unit is still
    // compared with the right data. However many bytes differ, one call adds one content error.
    const std::int64_t byte = ref.Differs(unit, index, from, to);
    if (byte < 0)
        return;
    ++r.contentErrors;
    Note(r, Fmt("%s %lld: byte %lld differs from the generated stream", what, static_cast<long long>(at),
                static_cast<long long>(byte)));
}

// Four sync bytes at distance p make a match. Where the data ends earlier, two are enough: in 376
// bytes with p = 188 the bytes at 0 and 188 are tested and the third place lies past the end. A
// lone packet does not qualify.
bool TsSyncAt(const std::uint8_t* d, size_t size, size_t off, int p)
{
    for (int k = 0; k < 4; ++k) {
        const size_t at = off + static_cast<size_t>(k) * static_cast<size_t>(p);
        if (at >= size)
            return k >= 2;
        if (d[at] != 0x47)
            return false;
    }
    return true;
}

int DetectTs(const std::uint8_t* d, size_t size, size_t& start)
{
    // The search covers the first 816 bytes at most. At each offset 188 is tried before 204, and
    // start is written only on success.
    const size_t limit = std::min<size_t>(size, 204 * 4);
    for (size_t off = 0; off < limit; ++off)
        for (int p : {188, 204})
            if (d[off] == 0x47 && TsSyncAt(d, size, off, p)) {
                start = off;
                return p;
            }
    return 0;
}

void VerifyTs(const std::uint8_t* d, size_t size, VerifyReport& r)
{
    size_t pos = 0;
    const int P = DetectTs(d, size, pos);
    if (P == 0) {
        ++r.syncErrors;
        Note(r, "no transport-stream packet sync found");
        return;
    }
    r.unitSize = P;
    r.leadingBytes = static_cast<std::int64_t>(pos);
    if (pos)
        Note(r, Fmt("%zu bytes before the first packet sync", pos));
    int cc[0x2000];
    // Setting every byte to 0xFF makes each int -1, which marks a PID with no counter seen yet.
    std::memset(cc, -1, sizeof cc);
    SeqTrack seq;
    Reference ref(std::make_unique<TsGenerator>(P), static_cast<size_t>(P));
    // Packets 0 and 1 of the generated stream are the PAT and the PMT; their headers serve as the
    // pattern for the table check below.
    std::uint8_t tables[2][204];
    {
        TsGenerator g(P);
        g.Fill(0, tables[0], static_cast<size_t>(P));
        g.Fill(static_cast<std::uint64_t>(P), tables[1], static_cast<size_t>(P));
    }
    std::int64_t index = 0;
    while (pos + static_cast<size_t>(P) <= size) {
        const std::uint8_t* pkt = d + pos;
        if (pkt[0] != 0x47) {
            ++r.syncErrors;
            Note(r, Fmt("sync lost at byte %zu", pos));
            // The search needs a run of sync bytes, since a single 0x47 may be payload. The
            // skipped bytes do not advance index, so a counted packet lost among them also shows
            // up as a gap in the sequence. If nothing is found, pos becomes size and the loop
            // ends.
            size_t next = pos + 1;
            while (next < size && !(d[next] == 0x47 && TsSyncAt(d, size, next, P)))
                ++next;
            pos = next;
            continue;
        }
        const int pid = (pkt[1] & 0x1F) << 8 | pkt[2];
        const bool payload = (pkt[3] & 0x10) != 0;
        const int c = pkt[3] & 0x0F;
        // The continuity counter has no meaning in NULL packets and advances only in packets with
        // payload, so the others are left out. After 7, an 8 is right, another 7 is a duplicate,
        // and 10 is a continuity error; after 15 comes 0.
        if (pid != 0x1FFF && payload) {
            if (cc[pid] >= 0 && c != ((cc[pid] + 1) & 0x0F)) {
                if (c == cc[pid]) {
                    ++r.duplicates;
                    Note(r, Fmt("packet %lld: PID 0x%04X repeated (CC %d)", static_cast<long long>(index), pid, c));
                } else {
                    ++r.ccErrors;
                    Note(r, Fmt("packet %lld: PID 0x%04X continuity %d after %d", static_cast<long long>(index), pid, c,
                                cc[pid]));
                }
            }
            cc[pid] = c;
        }
        // Only a packet without an adaptation field has the magic at byte 4 and the sequence
        // number at bytes 8 to 15. Other packets are counted and checked for continuity.
        if (payload && (pkt[3] & 0x20) == 0 && std::memcmp(pkt + 4, kTsSeqMagic, 4) == 0) {
            const std::uint64_t k = GetBe64(pkt + 8);
            seq.See(r, index, k, "packet");
            // Tables are compared only once a packet with the magic has been seen; before that
            // nothing shows that they come from the generator. A foreign stream is thus judged by
            // sync and continuity alone.
            CheckContent(r, ref, pkt, k, "packet", index);
        } else if (seq.have && (pid == 0 || pid == kTsPmtPid)) {
            // The tables are the same in every cycle; only the continuity counter moves.
            const std::uint64_t slot = pid == 0 ? 0 : 1;
            CheckContent(r, ref, pkt, slot, "packet", index, 4);
            // The comparison above starts at byte 4, so the header is checked here: bytes 1 and 2
            // in full, and of byte 3 only the upper four bits, because the lower four are the
            // continuity counter.
            if (((pkt[1] ^ tables[slot][1]) | (pkt[2] ^ tables[slot][2]) | ((pkt[3] ^ tables[slot][3]) & 0xF0)) != 0) {
                ++r.contentErrors;
                Note(r, Fmt("packet %lld: table packet header differs from the generated stream",
                            static_cast<long long>(index)));
            }
        }
        ++index;
        pos += static_cast<size_t>(P);
    }
    r.units = index;
    r.trailingBytes = static_cast<std::int64_t>(size - pos);
    if (r.trailingBytes)
        Note(r, Fmt("%lld bytes of an incomplete last packet", static_cast<long long>(r.trailingBytes)));
}

void VerifySdi(const std::uint8_t* d, size_t size, VerifyReport& r)
{
    size_t pos = 0;
    std::int64_t headerFrames = -1;
    std::uint32_t headerFrameSize = 0;
    // The file header is optional; without it headerFrames stays -1, and none of the frame count
    // checks at the end applies. Its length, 48 or 54 bytes, follows from the top bit of byte 29.
    if (size >= 48 && GetBe32(d) == 0x2E736469u) {
        const bool twoFields = (d[29] & 0x80) != 0;
        pos = twoFields ? 54 : 48;
        headerFrameSize = GetBe32(d + 8);
        headerFrames = GetBe32(d + 12);
        Note(r, Fmt(".sdi header: %zu bytes, frame size %u, frame count %lld", pos, headerFrameSize,
                    static_cast<long long>(headerFrames)));
    }
    // The mark at the start of a frame takes 16 bytes: the magic, the video standard at 4, the
    // sample width at 6 and the 64-bit frame counter at 8. The first mark sets standard and width
    // for the whole file.
    if (size < pos + 16 || std::memcmp(d + pos, kSdiMagic, 4) != 0) {
        ++r.syncErrors;
        Note(r, "no SDI frame mark where the first frame should begin");
        return;
    }
    const int standard = static_cast<int>(GetBe16(d + pos + 4));
    const bool tenBit = d[pos + 6] == 10;
    const std::int64_t frameSize = VzSdiFrameSize(standard, tenBit);
    if (frameSize < 16) {
        // An unknown code has no frame size; its frames would end inside their own mark.
        ++r.syncErrors;
        Note(r, Fmt("unknown video standard %d", standard));
        return;
    }
    r.unitSize = static_cast<int>(frameSize);
    Note(r, Fmt("video standard %d, %d-bit samples, %lld bytes per frame", standard, tenBit ? 10 : 8,
                static_cast<long long>(frameSize)));
    if (headerFrameSize && headerFrameSize != frameSize) {
        ++r.headerErrors;
        Note(r, Fmt("header frame size %u differs from the frames' %lld", headerFrameSize,
                    static_cast<long long>(frameSize)));
    }
    SeqTrack seq;
    Reference ref(std::make_unique<SdiGenerator>(standard, tenBit), static_cast<size_t>(frameSize));
    std::int64_t index = 0;
    while (pos + static_cast<size_t>(frameSize) <= size) {
        // Frames are stepped at a fixed size, with no search for the next mark. A frame without a
        // mark still advances index, so the counter of the next good frame is expected at the
        // right distance.
        if (std::memcmp(d + pos, kSdiMagic, 4) != 0) {
            ++r.syncErrors;
            Note(r, Fmt("frame %lld: no frame mark", static_cast<long long>(index)));
        } else {
            const std::uint64_t k = GetBe64(d + pos + 8);
            seq.See(r, index, k, "frame");
            CheckContent(r, ref, d + pos, k, "frame", index);
        }
        ++index;
        pos += static_cast<size_t>(frameSize);
    }
    r.units = index;
    r.trailingBytes = static_cast<std::int64_t>(size - pos);
    if (r.trailingBytes)
        Note(r, Fmt("%lld bytes of an incomplete last frame", static_cast<long long>(r.trailingBytes)));
    // A count above the number of frames held is only noted, since a loop file overwrites its
    // earlier laps. Zero, or fewer than the frames held, is an error.
    if (headerFrames == 0 && index > 0) {
        ++r.headerErrors;
        Note(r, "header frame count was never written");
    } else if (headerFrames > 0 && headerFrames < index) {
        ++r.headerErrors;
        Note(r, Fmt("header counts %lld frames, the file holds %lld", static_cast<long long>(headerFrames),
                    static_cast<long long>(index)));
    } else if (headerFrames > index) {
        Note(r, Fmt("header counts %lld frames over all laps of a loop file", static_cast<long long>(headerFrames)));
    }
}

bool IqCountsAt(const std::uint8_t* d, size_t size, size_t off)
{
    // 64 samples of 4 bytes must be present, so fewer than 256 bytes from off never match. The
    // last two bytes of a sample are the little-endian counter, and the cast lets it wrap from
    // 65535 to 0.
    if (off + 64 * 4 > size)
        return false;
    std::uint16_t q = static_cast<std::uint16_t>(d[off + 2] | d[off + 3] << 8);
    for (size_t i = 1; i < 64; ++i) {
        const std::uint16_t n = static_cast<std::uint16_t>(d[off + i * 4 + 2] | d[off + i * 4 + 3] << 8);
        if (n != static_cast<std::uint16_t>(q + 1))
            return false;
        q = n;
    }
    return true;
}

void VerifyIq(const std::uint8_t* d, size_t size, VerifyReport& r)
{
    size_t pos = 0;
    // A recording may begin inside a sample, so the four possible alignments are tried; pos = 4
    // means none of them counts.
    while (pos < 4 && !IqCountsAt(d, size, pos))
        ++pos;
    if (pos == 4) {
        ++r.syncErrors;
        Note(r, "no counting IQ samples found");
        return;
    }
    r.unitSize = 4;
    r.leadingBytes = static_cast<std::int64_t>(pos);
    SeqTrack seq;
    seq.modulo = 65536;
    std::int64_t index = 0;
    Reference ref(std::make_unique<IqGenerator>(), 4);
    for (; pos + 4 <= size; pos += 4, ++index) {
        const std::uint64_t q = static_cast<std::uint64_t>(d[pos + 2] | d[pos + 3] << 8);
        seq.See(r, index, q, "sample");
        // Only the first two bytes are compared. The other two are the counter, which See has just
        // judged.
        CheckContent(r, ref, d + pos, q, "sample", index, 0, 2);
    }
    r.units = index;
    r.trailingBytes = static_cast<std::int64_t>(size - pos);
    if (r.trailingBytes)
        Note(r, Fmt("%lld bytes of an incomplete last sample", static_cast<long long>(r.trailingBytes)));
}

// Byte 0, the ERR byte, is left out, so a frame marked as faulty still has a recognisable sync
// word.
std::uint32_t Fsync(const std::uint8_t* p) { return std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

void VerifyEti(const std::uint8_t* d, size_t size, VerifyReport& r)
{
    r.unitSize = kEtiFrameSize;
    SeqTrack seq;
    seq.modulo = 250;
    std::int64_t index = 0;
    size_t pos = 0;
    std::uint32_t lastSync = 0;
    for (; pos + kEtiFrameSize <= size; pos += kEtiFrameSize, ++index) {
        const std::uint8_t* f = d + pos;
        const std::uint32_t s = Fsync(f);
        // The sync word must be one of the two alternating values. A frame with neither is skipped
        // but keeps its index, so the distance to the next frame stays right.
        if (s != 0x073AB6u && s != 0xF8C549u) {
            ++r.syncErrors;
            Note(r, Fmt("frame %lld: no ETI frame sync", static_cast<long long>(index)));
            continue;
        }
        // An ERR byte other than 0xFF is noted only and does not affect the verdict.
        if (f[0] != 0xFF)
            Note(r, Fmt("frame %lld: ERR byte 0x%02X", static_cast<long long>(index), f[0]));
        const std::uint64_t fct = f[4];
        // The sync word alternates; a repeated word means an odd number of frames is missing.
        if (index > 0 && s == lastSync && seq.have && fct == (seq.lastSeq + 1) % 250) {
            ++r.syncErrors;
            Note(r, Fmt("frame %lld: frame sync did not alternate", static_cast<long long>(index)));
        }
        seq.See(r, index, fct, "frame");
        lastSync = s;
    }
    r.units = index;
    r.trailingBytes = static_cast<std::int64_t>(size - pos);
    if (r.trailingBytes)
        Note(r, Fmt("%lld bytes of an incomplete last frame", static_cast<long long>(r.trailingBytes)));
}

bool L3HeaderAt(const std::uint8_t* d, size_t size, size_t at)
{
    if (at + 12 > size || std::memcmp(d + at, kL3Magic, 2) != 0 || (d[at + 2] != 1 && d[at + 2] != 2) || d[at + 3] != 0)
        return false;
    // 64 bits: a damaged length must not wrap to a record shorter than its header.
    const std::uint64_t record = std::uint64_t{GetBe32(d + at + 8)} + 12;
    // The length field leaves out the 12 header bytes. A field of 0xFFFFFFF4 gives 4294967296 here
    // and is refused by the size limit, while in 32 bits it would have become 0.
    return record % kL3Unit == 0 && record <= kL3MaxRecord;
}

// Where the first record begins: a file of a series, or one whose first
// piece was left out, may begin inside a record. size when there is none.
size_t FirstL3Record(const std::uint8_t* d, size_t size)
{
    for (size_t at = 0; at < size && at < size_t{kL3MaxRecord}; ++at)
        if (L3HeaderAt(d, size, at))
            return at;
    return size;
}

// The recorder writes L.3 output in 188-byte units, so a file begins and ends
// where the recording did, inside a record or not: the parts of records at
// either end are checked as far as they go, and only a file that is not a
// whole number of units is cut.
void VerifyL3(const std::uint8_t* d, size_t size, VerifyReport& r)
{
    const size_t first = FirstL3Record(d, size);
    if (first == size) {
        ++r.syncErrors;
        Note(r, "no L.3 record header");
        return;
    }
    // The first header fixes the record size and the generator's mode for the whole file; a later
    // record that differs in either shows up as a content error.
    const size_t recordSize = size_t{GetBe32(d + first + 8)} + 12;
    r.unitSize = static_cast<int>(recordSize);
    SeqTrack seq;
    seq.modulo = std::uint64_t{1} << 32;
    Reference ref(std::make_unique<L3Generator>(static_cast<int>(recordSize), d[first + 2] == 2), recordSize);
    std::uint64_t next = GetBe32(d + first + 4); // the counter of the record at pos
    if (first > 0) {
        r.leadingBytes = static_cast<std::int64_t>(first);
        if (first >= recordSize) {
            ++r.syncErrors;
            Note(r,
                 Fmt("%lld bytes before the first record header, more than a record", static_cast<long long>(first)));
        } else if (const std::int64_t byte = ref.PartDiffers(d, (next - 1) & 0xFFFFFFFFu, recordSize - first);
                   byte >= 0) {
            ++r.contentErrors;
            Note(r, Fmt("the record the file begins in: byte %lld differs from the generated stream",
                        static_cast<long long>(byte)));
        }
    }
    std::int64_t index = 0;
    size_t pos = first;
    for (; pos + recordSize <= size; pos += recordSize, ++index) {
        if (std::memcmp(d + pos, kL3Magic, 2) != 0) {
            ++r.syncErrors;
            Note(r, Fmt("record %lld: no record header", static_cast<long long>(index)));
            continue;
        }
        const std::uint64_t counter = GetBe32(d + pos + 4);
        seq.See(r, index, counter, "record");
        CheckContent(r, ref, d + pos, counter, "record", index);
        next = (counter + 1) & 0xFFFFFFFFu;
    }
    r.units = index;
    if (const size_t rest = size - pos; rest > 0) {
        // The next record, as far as the file goes.
        CheckContent(r, ref, d + pos, next, "record", index, 0, rest);
        Note(r, Fmt("the file ends %lld bytes into record %lld", static_cast<long long>(rest),
                    static_cast<long long>(index)));
    }
    // The remainder is taken over the whole file and not from the last record, so a file that ends
    // inside a record but on a unit boundary has no trailing bytes.
    r.trailingBytes = static_cast<std::int64_t>(size % kL3Unit);
    if (r.trailingBytes)
        Note(r, Fmt("%lld bytes of an incomplete last unit", static_cast<long long>(r.trailingBytes)));
}

StreamKind Detect(const std::uint8_t* d, size_t size)
{
    size_t start;
    // Marks at the very start are tested first, then those that need a search. L.3 has two tests:
    // the magic at byte 0 before the transport stream search, and a full header further in after
    // it. IQ comes last because it has no mark, only a run of counting samples.
    if (size >= 4 && (GetBe32(d) == 0x2E736469u || std::memcmp(d, kSdiMagic, 4) == 0))
        return StreamKind::Sdi;
    if (size >= 4 && (Fsync(d) == 0x073AB6u || Fsync(d) == 0xF8C549u) && d[0] == 0xFF)
        return StreamKind::Eti;
    if (size >= 12 && std::memcmp(d, kL3Magic, 2) == 0)
        return StreamKind::L3;
    if (DetectTs(d, size, start))
        return StreamKind::Ts;
    if (FirstL3Record(d, size) < size)
        return StreamKind::L3;
    for (size_t off = 0; off < 4; ++off)
        if (IqCountsAt(d, size, off))
            return StreamKind::Iq;
    return StreamKind::Unknown;
}

} // namespace

const char* StreamKindName(StreamKind k)
{
    switch (k) {
    case StreamKind::Ts:
        return "transport stream";
    case StreamKind::Sdi:
        return "SDI";
    case StreamKind::Iq:
        return "IQ";
    case StreamKind::Eti:
        return "DAB ETI";
    case StreamKind::L3:
        return "L.3";
    default:
        return "unknown";
    }
}

VerifyReport VerifyBuffer(const std::uint8_t* data, size_t size, StreamKind kind)
{
    VerifyReport r;
    r.bytes = static_cast<std::int64_t>(size);
    if (size == 0) {
        Note(r, "empty");
        return r;
    }
    // A kind given by the caller is used without detection, so a file of another kind then shows
    // up as errors of that checker.
    r.kind = kind == StreamKind::Unknown ? Detect(data, size) : kind;
    switch (r.kind) {
    case StreamKind::Ts:
        VerifyTs(data, size, r);
        break;
    case StreamKind::Sdi:
        VerifySdi(data, size, r);
        break;
    case StreamKind::Iq:
        VerifyIq(data, size, r);
        break;
    case StreamKind::Eti:
        VerifyEti(data, size, r);
        break;
    case StreamKind::L3:
        VerifyL3(data, size, r);
        break;
    default:
        Note(r, "not a transport stream, SDI, IQ, ETI or L.3 recording");
        return r;
    }
    // At least one whole unit is required, so a file too short to check is not called intact.
    // Leading bytes and notes do not count against it, as a recording may begin in the middle of a
    // unit.
    r.intact = r.units > 0 && r.syncErrors == 0 && r.ccErrors == 0 && r.gaps == 0 && r.duplicates == 0 &&
               r.contentErrors == 0 && r.headerErrors == 0 && r.trailingBytes == 0;
    return r;
}

bool VerifyFile(const std::string& path, VerifyReport& report, std::string* error, StreamKind kind)
{
    // The return value tells whether the file could be read, not whether it is intact; that is in
    // the report. error may be null, and report is written only on success.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The size comes from fstat and the data from a mapping, so pipes and devices are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error)
            *error = path + ": not a regular file";
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // mmap fails for a length of 0, so an empty file gets its report without a mapping.
    if (size == 0) {
        ::close(fd);
        report = VerifyBuffer(nullptr, 0, kind);
        return true;
    }
    // The mapping outlives the descriptor, which can be closed at once, but it must stay in place
    // until VerifyBuffer has returned.
    void* m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    report = VerifyBuffer(static_cast<const std::uint8_t*>(m), size, kind);
    ::munmap(m, size);
    return true;
}

std::string FormatReport(const VerifyReport& r)
{
    std::string s = Fmt("kind: %s\nbytes: %lld\nunits: %lld of %d bytes\n", StreamKindName(r.kind),
                        static_cast<long long>(r.bytes), static_cast<long long>(r.units), r.unitSize);
    // A negative firstSequence means that no counter was read, and the line is left out.
    if (r.firstSequence >= 0)
        s += Fmt("counter: %lld to %lld\n", static_cast<long long>(r.firstSequence),
                 static_cast<long long>(r.lastSequence));
    s += Fmt("sync errors: %lld\ncontinuity errors: %lld\ngaps: %lld (%lld units lost)\nduplicates: %lld\n"
             "content errors: %lld\nheader errors: %lld\nleading bytes: %lld\ntrailing bytes: %lld\n",
             static_cast<long long>(r.syncErrors), static_cast<long long>(r.ccErrors), static_cast<long long>(r.gaps),
             static_cast<long long>(r.lostUnits), static_cast<long long>(r.duplicates),
             static_cast<long long>(r.contentErrors), static_cast<long long>(r.headerErrors),
             static_cast<long long>(r.leadingBytes), static_cast<long long>(r.trailingBytes));
    for (const auto& n : r.notes)
        s += "note: " + n + "\n";
    s += r.intact ? "result: intact\n" : "result: NOT intact\n";
    return s;
}

} // namespace vzsim
