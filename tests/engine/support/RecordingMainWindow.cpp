/*
 * Turns each message posted to the main window into a PostedMessage that owns its data, and stores
 * it under a lock for the test to query. PostMessage decodes first, which also frees the heap
 * payloads, then appends the record and wakes any WaitFor. Queries return copies, so a test can
 * inspect them while other threads go on posting.
 */
#include "support/RecordingMainWindow.h"

#include "engine/threads/ThreadMessages.h"

#include <algorithm>
#include <iterator>

namespace testsupport {

PostedMessage DecodePosted(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    PostedMessage m;
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.wValue = wParam;
    m.lValue = lParam;
    // Widens the payload to 64 bits by its kind. Signed numbers are sign-extended: a heap int32 of
    // -5 becomes 0xFFFFFFFFFFFFFFFB, so a test must cast it back before comparing. A zero word
    // gives 0 without being dereferenced.
    auto value = [](PayloadKind kind, std::uint64_t word) -> std::uint64_t {
        if (word == 0)
            return 0;
        switch (kind) {
        case PayloadKind::HeapInt32:
            return static_cast<std::uint64_t>(*FromPayloadWord<std::int32_t>(word));
        case PayloadKind::HeapInt64:
            return static_cast<std::uint64_t>(*FromPayloadWord<std::int64_t>(word));
        case PayloadKind::HeapUint64:
            return *FromPayloadWord<std::uint64_t>(word);
        case PayloadKind::HeapByte:
            return *FromPayloadWord<std::uint8_t>(word);
        default:
            return word;
        }
    };
    // A message without an entry in the table keeps the raw words as its values.
    if (const MessageInfo* info = FindMessage(msg)) {
        m.wValue = value(info->wParam, wParam);
        m.lValue = value(info->lParam, lParam);
        if (info->wParam == PayloadKind::HeapRunEnd && wParam) {
            const auto* end = FromPayloadWord<RunEnd>(wParam);
            m.run = end->run;
            // A run end needs both value fields for its byte counts, so this replaces what was
            // decoded from lParam above.
            m.wValue = end->earlierFilesBytes;
            m.lValue = end->currentFileBytes;
            m.text = end->failure;
        }
        if (info->wParam == PayloadKind::HeapMessageBox && wParam) {
            const auto* box = FromPayloadWord<MessageBoxRequest>(wParam);
            m.text = box->text;
            m.caption = box->caption;
            m.flags = box->flags;
        }
        if (info->lParam == PayloadKind::HeapText && lParam)
            m.text = *FromPayloadWord<std::string>(lParam);
    }
    // Must come after all reads above. From here on, the wParam and lParam kept in m may be
    // addresses of freed payloads and must not be dereferenced.
    FreeMessagePayload(msg, wParam, lParam); // what the dialog's handlers do
    return m;
}

bool RecordingMainWindow::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    // A refused message is neither decoded, freed nor recorded, so its payloads are left as they
    // were.
    if (refusing)
        return false;
    PostedMessage m = DecodePosted(msg, wParam, lParam);
    std::lock_guard<std::mutex> guard(lock);
    posted.push_back(std::move(m));
    posted_signal.notify_all();
    return true;
}

std::vector<PostedMessage> RecordingMainWindow::Posted() const
{
    std::lock_guard<std::mutex> guard(lock);
    return posted;
}

std::vector<PostedMessage> RecordingMainWindow::Of(int msg) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<PostedMessage> out;
    std::copy_if(posted.begin(), posted.end(), std::back_inserter(out),
                 [msg](const PostedMessage& m) { return m.msg == msg; });
    return out;
}

std::vector<int> RecordingMainWindow::Ids() const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int> ids;
    for (const PostedMessage& m : posted)
        ids.push_back(m.msg);
    return ids;
}

std::size_t RecordingMainWindow::Count() const
{
    std::lock_guard<std::mutex> guard(lock);
    return posted.size();
}

void RecordingMainWindow::Clear()
{
    std::lock_guard<std::mutex> guard(lock);
    posted.clear();
}

bool RecordingMainWindow::WaitFor(int msg, std::chrono::milliseconds deadline) const
{
    std::unique_lock<std::mutex> guard(lock);
    // The predicate searches everything since the last Clear, so a message posted before the wait
    // counts too. Call Clear first to wait for a new one.
    return posted_signal.wait_for(guard, deadline, [&] {
        return std::any_of(posted.begin(), posted.end(), [msg](const PostedMessage& m) { return m.msg == msg; });
    });
}

} // namespace testsupport
