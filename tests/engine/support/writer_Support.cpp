/*
 * Implements the test doubles and data helpers of the writer tests. Messages posted to
 * RecordingWindow or ProbeThread go through Decode, which copies the values out of their payloads
 * and then frees them, so that tests can inspect plain PostedMessage objects at any later time.
 * Both classes guard their list with a mutex and hand out copies. TsPackets and Commit produce
 * numbered packets and feed them to a buffer, and ReadAll and WriteAll move whole files.
 */
#include "support/writer_Support.h"

#include "engine/ThreadMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace writer_test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-writer-XXXXXX").string();
    // The slash is part of the stored path because file() simply appends the name.
    if (char* made = ::mkdtemp(pattern.data()))
        dir = std::string(made) + "/";
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> TempDir::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::chrono::system_clock::time_point FakeClock::Now() const
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds.load()));
}

bool FakeClock::ToLocal(std::int64_t t, std::tm& out) const
{
    const std::time_t value = static_cast<std::time_t>(t);
    // gmtime_r ignores the machine's time zone, so expected times are the same everywhere.
    return ::gmtime_r(&value, &out) != nullptr;
}

namespace {

// Takes over both payload words: the caller must not use them afterwards. An id that FindMessage
// does not know keeps zero values, even if its words were not zero.
PostedMessage Decode(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    PostedMessage m;
    m.id = id;
    const MessageInfo* info = FindMessage(id);
    auto value = [](PayloadKind kind, std::uint64_t word) -> std::uint64_t {
        if (word == 0)
            return 0;
        switch (kind) {
        // Negative numbers are sign-extended: -1 becomes 0xFFFFFFFFFFFFFFFF, so compare with a
        // value cast the same way.
        case PayloadKind::HeapInt32: return static_cast<std::uint64_t>(*FromPayloadWord<std::int32_t>(word));
        case PayloadKind::HeapInt64: return static_cast<std::uint64_t>(*FromPayloadWord<std::int64_t>(word));
        case PayloadKind::HeapUint64: return *FromPayloadWord<std::uint64_t>(word);
        case PayloadKind::HeapByte: return *FromPayloadWord<std::uint8_t>(word);
        default: return word;
        }
    };
    if (info) {
        m.wValue = value(info->wParam, wParam);
        m.lValue = value(info->lParam, lParam);
        // For a message box, wValue has taken the default case and holds the raw word, which must
        // not be followed after the free below.
        if (info->wParam == PayloadKind::HeapMessageBox && wParam) {
            const auto* box = FromPayloadWord<MessageBoxRequest>(wParam);
            m.text = box->text;
            m.caption = box->caption;
        }
        if (info->lParam == PayloadKind::HeapText && lParam)
            m.text = *FromPayloadWord<std::string>(lParam);
    }
    // Must stay last, since everything above reads through the payload pointers.
    FreeMessagePayload(id, wParam, lParam);
    return m;
}

}  // namespace

RecordingWindow::RecordingWindow() { MainWindowHolder::SetWindow(this); }
RecordingWindow::~RecordingWindow() { MainWindowHolder::ClearWindow(); }

bool RecordingWindow::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    // Decoding needs no shared state, so it happens outside the lock.
    PostedMessage m = Decode(msg, wParam, lParam);
    std::lock_guard guard(lock);
    posted.push_back(std::move(m));
    return true;
}

std::vector<PostedMessage> RecordingWindow::All() const
{
    std::lock_guard guard(lock);
    return posted;
}

std::vector<PostedMessage> RecordingWindow::Of(int id) const
{
    std::lock_guard guard(lock);
    std::vector<PostedMessage> out;
    std::copy_if(posted.begin(), posted.end(), std::back_inserter(out),
                 [id](const PostedMessage& m) { return m.id == id; });
    return out;
}

void RecordingWindow::Clear()
{
    std::lock_guard guard(lock);
    posted.clear();
}

// Overrides the posting itself, so messages are recorded in the caller's thread and the probe
// needs no running thread.
bool ProbeThread::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    PostedMessage m = Decode(id, wParam, lParam);
    std::lock_guard guard(lock);
    posted.push_back(std::move(m));
    return true;
}

std::vector<PostedMessage> ProbeThread::Of(int id) const
{
    std::lock_guard guard(lock);
    std::vector<PostedMessage> out;
    std::copy_if(posted.begin(), posted.end(), std::back_inserter(out),
                 [id](const PostedMessage& m) { return m.id == id; });
    return out;
}

// With the default PID 0x100, packet 70 starts 0x47, 0x01, 0x00, 0x16 and its payload repeats 0,
// 1, 6, because 70 is 1 * 64 + 6.
std::vector<std::uint8_t> TsPackets(int count, int size, std::uint32_t firstNumber, int pid)
{
    // Widened before multiplying, so that a large stream does not overflow int.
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
        const std::size_t n = std::min({blockSize, length - done, static_cast<std::size_t>(offered)});
        std::memcpy(space, data + done, n);
        buffer.Commit(space, static_cast<std::int32_t>(n));
        done += n;
    }
    // Less than length means that the buffer offered no more space; the caller resumes from data +
    // done.
    return done;
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Existing content is discarded, and the file is closed when out goes out of scope.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace writer_test
