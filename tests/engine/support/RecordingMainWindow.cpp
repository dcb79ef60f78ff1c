#include "support/RecordingMainWindow.h"

#include "engine/ThreadMessages.h"

namespace testsupport {

bool RecordingMainWindow::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (refusing)
        return false;
    PostedMessage m{msg, wParam, lParam, {}, {}, 0};
    if (msg == WM_STATUS_TEXT && lParam != 0)
        m.text = *FromPayloadWord<std::string>(lParam);
    if (msg == WM_SHOW_MESSAGE_BOX && wParam != 0) {
        const auto* box = FromPayloadWord<MessageBoxRequest>(wParam);
        m.text = box->text;
        m.caption = box->caption;
        m.flags = box->flags;
    }
    FreeMessagePayload(msg, wParam, lParam); // what the dialog's handlers do
    std::lock_guard<std::mutex> guard(lock);
    posted.push_back(std::move(m));
    return true;
}

std::vector<PostedMessage> RecordingMainWindow::Posted() const
{
    std::lock_guard<std::mutex> guard(lock);
    return posted;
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

} // namespace testsupport
