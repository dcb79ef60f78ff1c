// Requests of the SNMP link, answered from the window's state.
#include "KelvraDlg.h"

#include "engine/threads/ThreadMessages.h"

ui::LRESULT CKelvraDlg::OnSnmpRequest(ui::WPARAM wParam, ui::LPARAM lParam)
{
    // The record is ours once posted; unanswered until the link is built.
    FreeMessagePayload(WM_SNMP_REQUEST, wParam, static_cast<std::uint64_t>(lParam));
    return 0;
}
