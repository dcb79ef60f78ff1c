// The controls of the schedule editor and where they sit.
#include "controls/ButtonST.h"
#include "EditScheduleDlg.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"

#include "ui/DateTimePicker.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinButton.h"

#include <QLineEdit>

namespace {

using ui::ControlKind;
using K = ControlKind;

// Same MON to SUN order as kScheduleDayBoxes: CreateDialogControls pairs the two arrays by index,
// so reordering one alone would put a name on another day's mask bit.
constexpr const char* kDayNames[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

// Each rectangle is x, y, width, height inside the fixed 820 x 594 dialog. Rows with id -1 are
// frames and captions that the code has no need to look up later. A K::Custom row gets its widget
// from MakeCustom, so a new one also needs a case there. The seven day boxes are left out because
// CreateDialogControls adds them in a loop.
const ui::ControlDef kControls[] = {
    {-1, K::GroupBox, "Schedule Entry", QRect(10, 8, 550, 330)},
    {-1, K::GroupBox, "Set Up Day", QRect(20, 28, 530, 118)},
    {IDC_SCHED_ONCE, K::Radio, "One-Shot", QRect(30, 50, 140, 22)},
    {IDC_SCHED_DATE, K::Custom, nullptr, QRect(180, 49, 130, 24)},
    {IDC_SCHED_WEEKLY, K::Radio, "Day of the Week", QRect(30, 80, 140, 22)},
    {IDC_SCHED_PERIODIC, K::Radio, "Every", QRect(30, 112, 66, 22)},
    {IDC_SCHED_EVERY_DAYS, K::Edit, nullptr, QRect(100, 111, 50, 24), ui::CTL_NUMBER},
    {IDC_SCHED_EVERY_SPIN, K::Custom, nullptr, QRect(150, 111, 18, 24)},
    {IDC_SCHED_DAYS_FROM, K::Static, "day(s) from", QRect(176, 113, 80, 20)},
    {IDC_SCHED_FIRST_DATE, K::Custom, nullptr, QRect(260, 111, 130, 24)},
    {-1, K::GroupBox, "Set Up Time", QRect(20, 152, 530, 62)},
    {IDC_SCHED_START_TIME, K::Custom, nullptr, QRect(30, 176, 100, 24)},
    {-1, K::Static, "=>", QRect(140, 178, 24, 20)},
    {IDC_SCHED_STOP_TIME, K::Custom, nullptr, QRect(170, 176, 100, 24)},
    {IDC_SCHED_PLUS_ONE_DAY, K::Static, "+ 1 day", QRect(284, 178, 80, 20)},
    {-1, K::GroupBox, "Recording Option", QRect(20, 220, 530, 52)},
    {IDC_SCHED_MULTIPLE_FILES, K::CheckBox, "Multiple Files", QRect(30, 240, 130, 22)},
    {IDC_SCHED_SECONDS, K::Edit, nullptr, QRect(170, 239, 70, 24), ui::CTL_NUMBER},
    {IDC_SCHED_SECONDS_SPIN, K::Custom, nullptr, QRect(240, 239, 18, 24)},
    {IDC_SCHED_SEC_PER_FILE, K::Static, "sec / file", QRect(266, 241, 80, 20)},
    {-1, K::GroupBox, "Recording File Path", QRect(20, 278, 530, 52)},
    {IDC_SCHED_PATH, K::Edit, nullptr, QRect(30, 298, 460, 24)},
    {IDC_SCHED_BROWSE, K::Button, "...", QRect(498, 297, 42, 26)},
    {IDC_SCHED_ADD, K::Button, "Add Schedule", QRect(575, 16, 235, 30)},
    {IDC_SCHED_DELETE, K::Button, "Delete Schedule", QRect(575, 54, 235, 30)},
    {IDC_SCHED_DELETE_ALL, K::Button, "Delete All Schedules", QRect(575, 92, 235, 30)},
    {IDC_SCHED_SAVE_LIST, K::Custom, "Save Schedule List", QRect(575, 148, 235, 36)},
    {IDC_SCHED_LOAD_LIST, K::Custom, "Load Schedule List", QRect(575, 192, 235, 36)},
    {-1, K::GroupBox, "Schedule List", QRect(10, 344, 800, 202)},
    {IDC_SCHED_LIST, K::Custom, nullptr, QRect(20, 364, 780, 172)},
    {IDC_SCHED_CLOSE, K::Button, "Close", QRect(700, 554, 110, 30)},
};

// Picks the widget class from the row's id alone; of the other fields it reads just the text. An
// id without a case yields nullptr, so the switch has to cover each K::Custom row of kControls.
QWidget* MakeCustom(const ui::ControlDef& d, QWidget* parent)
{
    switch (d.id) {
    case IDC_SCHED_DATE:
    case IDC_SCHED_FIRST_DATE: {
        auto* date = new ui::DateTimePicker(QStringLiteral("yyyy/MM/dd"), parent);
        date->setCalendarPopup(true);
        return date;
    }
    case IDC_SCHED_START_TIME:
    case IDC_SCHED_STOP_TIME:
        // Showing the time only: the value keeps its date.
        return new ui::DateTimePicker(QStringLiteral("HH:mm:ss"), parent);
    case IDC_SCHED_EVERY_SPIN:
    case IDC_SCHED_SECONDS_SPIN:
        // Left without its edit field here; CreateDialogControls joins the two once both exist.
        return new ui::SpinButton(parent);
    case IDC_SCHED_SAVE_LIST:
    case IDC_SCHED_LOAD_LIST: {
        // The two list buttons are the custom rows that carry a caption, so it is set by hand from
        // the table's UTF-8 text.
        auto* button = new CButtonST(parent);
        button->setText(QString::fromUtf8(d.text));
        return button;
    }
    case IDC_SCHED_LIST:
        return new CMyListCtrl(parent);
    default:
        return nullptr;
    }
}

} // namespace

void CEditScheduleDlg::CreateDialogControls()
{
    setFixedSize(820, 594);
    ui::CreateControls(*this, kControls, MakeCustom);
    // The boxes sit in a row beside the "Day of the Week" radio, 53 pixels apart: MON starts at x
    // = 176, SUN at 176 + 6 * 53 = 494 and ends at 547, just inside the "Set Up Day" frame, whose
    // right edge is 550.
    for (int i = 0; i < 7; ++i) {
        const ui::ControlDef box{kScheduleDayBoxes[i], K::CheckBox, kDayNames[i], QRect(176 + i * 53, 80, 53, 22)};
        ui::CreateControls(*this, std::span(&box, 1));
    }
    // Named by its two ends: One-Shot is 1148 and Every is 1150, with Day of the Week, 1149,
    // between them.
    SetRadioGroup(IDC_SCHED_ONCE, IDC_SCHED_PERIODIC);
    // Both spins and both edits are looked up by id, so this has to follow the CreateControls call
    // that makes them.
    Item<ui::SpinButton>(IDC_SCHED_EVERY_SPIN)->SetBuddy(Item<QLineEdit>(IDC_SCHED_EVERY_DAYS));
    Item<ui::SpinButton>(IDC_SCHED_SECONDS_SPIN)->SetBuddy(Item<QLineEdit>(IDC_SCHED_SECONDS));
}
