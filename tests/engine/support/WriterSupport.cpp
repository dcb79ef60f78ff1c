/*
 * Prepares the settings, packet data and files for the writer tests, and keeps what is posted to
 * the probe worker. A test usually builds a stream with TsPackets, passes it through Commit into
 * the buffer and compares the result from ReadAll with what it fed.
 */
#include "support/WriterSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {

bool ProbeThread::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    // Decoded before the lock is taken, so that the lock covers only the append.
    testsupport::PostedMessage m = testsupport::DecodePosted(id, wParam, lParam);
    std::lock_guard guard(lock);
    posted.push_back(std::move(m));
    return true;
}

std::vector<testsupport::PostedMessage> ProbeThread::Of(int id) const
{
    std::lock_guard guard(lock);
    std::vector<testsupport::PostedMessage> out;
    std::copy_if(posted.begin(), posted.end(), std::back_inserter(out),
                 [id](const testsupport::PostedMessage& m) { return m.msg == id; });
    return out;
}

void UseSingleTsRecording(SettingsStore& s, const testsupport::TempDir& dir)
{
    s.SetSdiMode(false);
    s.SetIqMode(false);
    s.SetDabMode(false);
    s.SetL3Mode(false);
    // File, directory and base name describe the same path and must change together;
    // WriterFixture::RecordFiles also relies on "rec".
    s.SetRecordFile(dir.file("rec"));
    s.SetRecordDirectory(dir.slash());
    s.SetBaseFileName("rec");
    s.SetRecordMode(RECORD_MODE_MANUAL);
    s.SetRecordOption(RECORD_OPTION_SINGLE_FILE);
    s.SetLoopFile(false);
    s.SetMaxFileSizeBytes(0);
    s.SetDeletionMethod(DELETION_NONE);
}

// Each payload triple holds the low 18 bits of the number, highest first: 4097 gives 1, 0, 1.
// Payloads therefore repeat after 262144 packets.
std::vector<std::uint8_t> TsPackets(int count, int size, std::uint32_t firstNumber, int pid)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * size);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = out.data() + static_cast<std::size_t>(i) * size;
        const std::uint32_t number = firstNumber + static_cast<std::uint32_t>(i);
        p[0] = 0x47;
        p[1] = static_cast<std::uint8_t>((pid >> 8) & 0x1F);
        p[2] = static_cast<std::uint8_t>(pid);
        p[3] = static_cast<std::uint8_t>(0x10 | (number & 0x0F));
        // Six bits of the number a byte, never 0x47: only real packet
        // starts can sync.
        for (int k = 4; k < size; ++k)
            p[k] = static_cast<std::uint8_t>((number >> (6 * (2 - (k - 4) % 3))) & 0x3F);
    }
    return out;
}

std::size_t Commit(RawByteBuffer& buffer, const std::uint8_t* data, std::size_t length, std::size_t blockSize)
{
    std::size_t done = 0;
    while (done < length) {
        std::int32_t offered = 0;
        std::uint8_t* space = buffer.GetWriteBuffer(offered);
        if (!space)
            break;
        // The smallest of three limits: with 1000 bytes, blocks of 400 and enough space offered,
        // the commits are 400, 400 and 200. A blockSize of 0 would make no progress.
        const std::size_t n = std::min({blockSize, length - done, static_cast<std::size_t>(offered)});
        std::memcpy(space, data + done, n);
        buffer.Commit(space, static_cast<std::int32_t>(n));
        done += n;
    }
    return done;
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as empty, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testsupport
