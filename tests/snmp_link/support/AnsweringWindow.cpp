/*
 * Turns a request into its answer within the posting call: the record is copied out of the
 * message, a SET's text is kept for the test, and the answer goes straight back to the processing
 * thread.
 */
#include "support/AnsweringWindow.h"

#include <cstring>

#include "engine/threads/ThreadMessages.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "twsnmp/SnmpRecord.h"

namespace testsupport {

SnmpLinkRecord AnswerWithText(const SnmpLinkRecord& request, const std::string& text)
{
    SnmpLinkRecord response = request;
    // A response's type is its request's plus one; the sequence number and the variable's path
    // stay as copied.
    response.recType = static_cast<std::uint8_t>(request.recType + 1);
    response.status = SNMP_ST_OK;
    response.asnType = SNMP_ASN_OCTETSTRING;
    response.access = SNMP_ACCESS_READONLY;
    SnmpRecord::SetText(response, text, SNMP_MAX_PROGRAM_TEXT);
    return response;
}

bool AnsweringWindow::PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    if (msg != WM_SNMP_REQUEST)
        return recorded.PostMessage(msg, wParam, lParam);
    const auto block = TakePayload<SnmpRecordBlock>(wParam);
    SnmpLinkRecord request;
    std::memcpy(&request, block->data(), sizeof request);
    if (request.recType == SNMP_REC_SET) {
        // Held only for the text and released before answering, as a test may read it from another
        // thread.
        std::lock_guard<std::mutex> guard(lock);
        lastSet = SnmpRecord::Text(request);
    }
    thread.AnswerRequest(AnswerWithText(request, answer));
    return true;
}

std::string AnsweringWindow::LastSetText() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastSet;
}

} // namespace testsupport
