/*
 * Lets the user add, delete, save and load recording schedules, which are kept as numbered text
 * entries in the profile. The list control is a view of those entries: adding reads the stored
 * entry back to build its row, deleting finds the entry by the number in the row, and loading
 * refills the list. Changes take effect in the profile at once, so closing the dialog has nothing
 * left to store. The entries can also change from outside while the dialog is open, so
 * scheduleCount is counted again around each change and not merely stepped up or down.
 */
#include "EditScheduleDlg.h"

#include "controls/ButtonST.h"
#include "controls/MyListCtrl.h"
#include "controls/ProgramResources.h"
#include "ScheduleRowText.h"

#include "window_logic/ScheduleEntry.h"
#include "window_logic/ScheduleListFile.h"
#include "window_logic/ScheduleStore.h"
#include "engine/profile/ProfileSection.h"
#include "os/Clock.h"
#include "ui/SpinButton.h"

#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Pairs of a description and its patterns, separated by bars and closed by a double bar; patterns
// within one pair are separated by semicolons.
constexpr const char* kTargetFilter =
    "TS/SDI Files (*.ts;*.trp;*.sdi;*.hex)|*.ts;*.trp;*.sdi;*.hex|All Files (*.*)|*.*||";
constexpr const char* kListFilter = "xml Files (*.xml)|*.xml|All Files (*.*)|*.*||";

QString Q(const std::string& s) { return QString::fromStdString(s); }

QDateTime ToQt(const LocalDateTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

int MessageBox(QWidget* parent, const QString& text, const char* caption, unsigned type)
{
    return ui::MessageBox(text, QString::fromLatin1(caption), type, parent);
}

// The chosen target without the extension of its file name; a dot in a
// folder name, and any other dot of the name, is part of the path.
QString WithoutExtension(const QString& path)
{
    // With no slash lastIndexOf gives -1, so the name starts at 0. In "/rec.d/show" the name
    // starts at 7 and the last dot is at 4, so the path stays whole; "/rec.d/a.b.ts" has its last
    // dot at 10 and becomes "/rec.d/a.b".
    const int nameStart = int(path.lastIndexOf(QLatin1Char('/'))) + 1;
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    return dot < nameStart ? path : path.left(dot);
}

} // namespace

// The controls are created before the handlers are attached, because the pickers must exist to be
// connected. Without a clock from the caller the system clock is used; one that is passed in is
// held by reference and must outlive the dialog.
CEditScheduleDlg::CEditScheduleDlg(QWidget* parent, const QString& recordFilePath, Collaborators collaborators)
    : ui::Dialog(parent),
      clock(collaborators.clock != nullptr ? *collaborators.clock : os::GetSystemClock()),
      recordFilePath(recordFilePath)
{
    SetWindowText(QStringLiteral("Edit Schedule"));
    CreateDialogControls();

    // One handler serves the whole id range, so the weekly button's id must lie between those of
    // the other two.
    OnCommandRange(IDC_SCHED_ONCE, IDC_SCHED_PERIODIC, [this](int) { OnModeChange(); });
    for (int id : {IDC_SCHED_START_TIME, IDC_SCHED_STOP_TIME})
        connect(Item<QDateTimeEdit>(id), &QDateTimeEdit::dateTimeChanged, this, [this] { UpdatePlusOneDay(); });
    OnKillFocus(IDC_SCHED_EVERY_DAYS, [this] { ClampToSpin(IDC_SCHED_EVERY_SPIN); });
    OnKillFocus(IDC_SCHED_SECONDS, [this] { ClampToSpin(IDC_SCHED_SECONDS_SPIN); });
    OnCommand(IDC_SCHED_MULTIPLE_FILES, [this] { OnMultipleFiles(); });
    OnCommand(IDC_SCHED_BROWSE, [this] { OnBrowsePath(); });
    OnCommand(IDC_SCHED_ADD, [this] { OnAddSchedule(); });
    OnCommand(IDC_SCHED_DELETE, [this] { OnDeleteSchedule(); });
    OnCommand(IDC_SCHED_DELETE_ALL, [this] { OnDeleteAllSchedules(); });
    OnCommand(IDC_SCHED_SAVE_LIST, [this] { OnSaveScheduleList(); });
    OnCommand(IDC_SCHED_LOAD_LIST, [this] { OnLoadScheduleList(); });
    OnCommand(IDC_SCHED_CLOSE, [this] { OnCloseButton(); });
}

CEditScheduleDlg::~CEditScheduleDlg() { DestroyWindow(); }

CMyListCtrl* CEditScheduleDlg::List() const { return Item<CMyListCtrl>(IDC_SCHED_LIST); }

// Empty when the clock yields no local time; callers then skip the steps that need the present
// moment.
std::optional<LocalDateTime> CEditScheduleDlg::Now() const { return LocalNow(clock); }

void CEditScheduleDlg::OnInitDialog()
{
    // OnCloseButton uses these flags to decide whether to ask before closing, so each opening
    // starts with them cleared.
    added = deleted = loaded = false;

    auto* save = Item<CButtonST>(IDC_SCHED_SAVE_LIST);
    save->SetIcon(IDI_SAVE_LIST);
    save->SetTooltipText(QStringLiteral("Save Schedule"));
    auto* load = Item<CButtonST>(IDC_SCHED_LOAD_LIST);
    load->SetIcon(IDI_SET_FILE);
    load->SetTooltipText(QStringLiteral("Load Schedule"));

    List()->InitColumns();
    // Room for "Day of the Week" and an end time with " (+1)".
    List()->header()->resizeSection(COL_TYPE, 120);
    List()->header()->resizeSection(COL_END, 110);
    List()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    CheckRadioButton(IDC_SCHED_ONCE, IDC_SCHED_PERIODIC, IDC_SCHED_ONCE);
    // Called directly so that the date and day fields match the preset mode from the start.
    OnModeChange();

    // The proposed start is the next full minute: at 14:07:35, adding 60 seconds gives 14:08:35,
    // and dropping the seconds gives 14:08:00. It is therefore always later than now, by 1 to 60
    // seconds, and the proposed stop is one hour after it, 15:08:00. Without a time the pickers
    // keep what they show.
    if (const auto now = Now()) {
        const LocalDateTime next = now->Plus(60);
        const LocalDateTime start = next.AtTime(next.hour, next.minute, 0);
        Item<QDateTimeEdit>(IDC_SCHED_DATE)->setDateTime(ToQt(start));
        Item<QDateTimeEdit>(IDC_SCHED_FIRST_DATE)->setDateTime(ToQt(start));
        Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->setDateTime(ToQt(start));
        Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->setDateTime(ToQt(start.Plus(3600)));
    }
    UpdatePlusOneDay();

    auto* days = Item<ui::SpinButton>(IDC_SCHED_EVERY_SPIN);
    days->SetRange(1, 365);
    days->SetPos(1);
    CheckDlgButton(IDC_SCHED_MULTIPLE_FILES, ui::BST_UNCHECKED);
    auto* seconds = Item<ui::SpinButton>(IDC_SCHED_SECONDS_SPIN);
    // One second up to a whole day per file; the range is set before the position so that the
    // position is judged by it.
    seconds->SetRange(1, 86400);
    seconds->SetPos(60);
    OnMultipleFiles();

    SetDlgItemText(IDC_SCHED_PATH, recordFilePath.trimmed());

    // Expired one-time entries go before the list is filled, otherwise they would still appear as
    // rows.
    PurgePastOneShots();
    FillScheduleList();
}

// Leaves usable only the fields that the chosen mode reads in StoreEntryFromControls: a date for
// once, the day boxes for weekly, a first date and an interval for periodic.
void CEditScheduleDlg::OnModeChange()
{
    const int mode = GetCheckedRadioButton(IDC_SCHED_ONCE, IDC_SCHED_PERIODIC);
    EnableWindow(IDC_SCHED_DATE, mode == IDC_SCHED_ONCE);
    for (int id : kScheduleDayBoxes)
        EnableWindow(id, mode == IDC_SCHED_WEEKLY);
    for (int id : {IDC_SCHED_FIRST_DATE, IDC_SCHED_EVERY_DAYS, IDC_SCHED_DAYS_FROM})
        EnableWindow(id, mode == IDC_SCHED_PERIODIC);
}

void CEditScheduleDlg::UpdatePlusOneDay()
{
    // By the times of day, as the entry's length and the list decide it: the
    // stop picker's own date says nothing about the entry.
    const QTime start = Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->time();
    const QTime stop = Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->time();
    // Equal times count as the next day too: 10:00 to 10:00 shows the mark, as does 22:00 to
    // 01:00, while 10:00 to 11:00 hides it.
    ShowWindow(IDC_SCHED_PLUS_ONE_DAY, !(start < stop));
}

// Writes the spin button's own reading back as its position. Adding an entry takes its number from
// the same GetPos, so the field shows the value that would be used.
void CEditScheduleDlg::ClampToSpin(int spinId)
{
    auto* spin = Item<ui::SpinButton>(spinId);
    spin->SetPos(spin->GetPos());
}

void CEditScheduleDlg::OnMultipleFiles()
{
    // With the box off the seconds keep their value but are ignored, and an added entry gets 0
    // instead.
    const bool multiple = IsDlgButtonChecked(IDC_SCHED_MULTIPLE_FILES) == ui::BST_CHECKED;
    EnableWindow(IDC_SCHED_SECONDS, multiple);
    EnableWindow(IDC_SCHED_SEC_PER_FILE, multiple);
}

void CEditScheduleDlg::OnBrowsePath()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = QString::fromLatin1(kTargetFilter);
    request.initialPath = GetDlgItemText(IDC_SCHED_PATH);
    request.overwritePrompt = true;
    request.pathMustExist = true;
    request.parent = this;
    const QStringList chosen = ui::FileDialog(request);
    // A cancelled dialog leaves the path field as it was.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    SetDlgItemText(IDC_SCHED_PATH, WithoutExtension(chosen.front()));
}

void CEditScheduleDlg::OnAddSchedule()
{
    added = true;
    if (StoreEntryFromControls())
        // Counted at once, so that leaving by Escape keeps the counter right.
        scheduleCount = UpdateScheduleCounter();
}

// Checks the limit, gathers the fields for the chosen mode, stores the entry and then adds its
// row. Each refusal shows a message, except for a missing mode, and returns false before the list
// is touched.
bool CEditScheduleDlg::StoreEntryFromControls()
{
    const QTime start = Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->time();
    const QTime stop = Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->time();
    const QString limit = QStringLiteral("A maximum of %1 schedules is supported").arg(kMaxSchedules);
    // Counted afresh: a manager or the scheduler may have changed the entries
    // while the editor was open.
    scheduleCount = UpdateScheduleCounter();
    if (scheduleCount >= kMaxSchedules) {
        MessageBox(this, limit, "Info", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }

    const int mode = GetCheckedRadioButton(IDC_SCHED_ONCE, IDC_SCHED_PERIODIC);
    // The same positions serve every mode: dateOrMask holds the year for once and periodic but the
    // day bits for weekly, where month and day stay 0. everySec is nonzero only for periodic.
    int dateOrMask = 0, month = 0, day = 0, everySec = 0;
    if (mode == IDC_SCHED_ONCE) {
        const QDate date = Item<QDateTimeEdit>(IDC_SCHED_DATE)->date();
        const auto begin =
            LocalDateTime::Make(date.year(), date.month(), date.day(), start.hour(), start.minute(), start.second());
        const auto now = Now();
        // Only a start strictly in the past is refused: at 10:00:30 a start of 10:00:00 fails,
        // while 10:00:30 itself passes. If either time is empty the test is skipped. Periodic
        // entries have no such test, so their first date may lie in the past.
        if (begin && now && now->Serial() > begin->Serial()) {
            MessageBox(this, QStringLiteral("Start Time is old. No Schedule added!"), "Error",
                       ui::MB_OK | ui::MB_ICONERROR);
            return false;
        }
        dateOrMask = date.year();
        month = date.month();
        day = date.day();
    } else if (mode == IDC_SCHED_WEEKLY) {
        // Box i sets bit i, so the first and third boxes give 1 + 4 = 5. The order of
        // kScheduleDayBoxes therefore decides which day a bit means, and changing it would change
        // the meaning of stored entries.
        for (int i = 0; i < 7; ++i)
            if (IsDlgButtonChecked(kScheduleDayBoxes[i]) == ui::BST_CHECKED)
                dateOrMask |= 1 << i;
        if (dateOrMask == 0) {
            MessageBox(this,
                       QStringLiteral("You haven't selected any day. The schedule can't be applied. \nPlease, "
                                      "select a day"),
                       "Please, select a day", ui::MB_OK | ui::MB_ICONWARNING);
            return false;
        }
    } else if (mode == IDC_SCHED_PERIODIC) {
        const QDate date = Item<QDateTimeEdit>(IDC_SCHED_FIRST_DATE)->date();
        dateOrMask = date.year();
        month = date.month();
        day = date.day();
        // The spin button counts days while the entry stores the interval in seconds.
        everySec = Item<ui::SpinButton>(IDC_SCHED_EVERY_SPIN)->GetPos() * kScheduleDaySeconds;
    } else {
        return false;
    }

    // Zero stands for one single file; the spin button's lowest value is 1, so the two cases stay
    // apart.
    const int multiSec = IsDlgButtonChecked(IDC_SCHED_MULTIPLE_FILES) == ui::BST_CHECKED
                             ? Item<ui::SpinButton>(IDC_SCHED_SECONDS_SPIN)->GetPos()
                             : 0;
    // Only times of day go in, so neither the chosen date nor the pickers' own dates affect the
    // length.
    const int totalSec =
        ScheduleLength(start.hour(), start.minute(), start.second(), stop.hour(), stop.minute(), stop.second());

    // Below the limit, a value is free.
    const int n = FindFreeScheduleNumber();
    // Fourteen numbers of at most 11 characters, 13 bars and the closing zero need 168 bytes, so
    // 256 cannot overflow. The order is fixed, as entries are read back by position; a new field
    // needs the reader changed with it.
    char fields[256];
    std::snprintf(fields, sizeof fields, "%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d", n, mode, dateOrMask, month, day,
                  start.hour(), start.minute(), start.second(), totalSec, stop.hour(), stop.minute(), stop.second(),
                  everySec, multiSec);
    const std::string path = GetDlgItemText(IDC_SCHED_PATH).toStdString();
    if (!StoreNewScheduleEntry(fields, path)) {
        // Asked only after a refusal, to find the reason: the check gets the same fields with the
        // path and a final 0 appended. If it finds no fault in the text, the message names the
        // profile as the cause.
        const auto reason = CheckScheduleText(std::string(fields) + "|" + path + "|0");
        MessageBox(this,
                   QStringLiteral("The schedule can't be stored: %1").arg(Q(reason.value_or("the profile refused it"))),
                   "Error", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    // The row is built from the entry as read back, not from the controls, so it shows what the
    // profile really holds. An entry that gives no row text is still stored and still counts as
    // success.
    const auto entry = ParseScheduleText(ProfileSection::ReadScheduleEntry(n));
    if (const auto row = entry ? ScheduleRowText(*entry) : std::nullopt) {
        List()->InsertItem(0, Q((*row)[0]));
        for (int c = 1; c < COL_COUNT; ++c)
            List()->SetItemText(0, c, Q((*row)[c]));
    }
    return true;
}

void CEditScheduleDlg::OnDeleteSchedule()
{
    deleted = true;
    std::vector<int> rows = List()->GetSelectedRows();
    // The entry numbers must be read while the rows are all in place, since removing a row shifts
    // those below it.
    for (int row : rows)
        DeleteScheduleById(List()->GetItemText(row, COL_ID).toInt());
    // Rows are removed from the bottom up: with rows 1 and 3 selected, removing 1 first would move
    // the other to 2, and the wrong row would go next.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        List()->DeleteItem(row);
    scheduleCount = UpdateScheduleCounter();
}

void CEditScheduleDlg::OnDeleteAllSchedules()
{
    deleted = true;
    // Works on row 0 each time, as the next row moves up after a removal. A row without a number
    // ends the loop, because there is no entry to delete for it.
    while (List()->GetItemCount() > 0 && !List()->GetItemText(0, COL_ID).isEmpty()) {
        DeleteScheduleById(List()->GetItemText(0, COL_ID).toInt());
        List()->DeleteItem(0);
    }
    scheduleCount = UpdateScheduleCounter();
}

// Only adds rows, so a list that is already filled must be emptied first. Numbers without a
// readable entry are skipped. Each row goes in at the top, which leaves the highest number first
// and agrees with where a newly added entry appears.
void CEditScheduleDlg::FillScheduleList()
{
    scheduleCount = UpdateScheduleCounter();
    for (int n = 1; n <= kMaxSchedules; ++n) {
        const auto entry = ParseScheduleText(ProfileSection::ReadScheduleEntry(n));
        const auto row = entry ? ScheduleRowText(*entry) : std::nullopt;
        if (!row)
            continue;
        List()->InsertItem(0, Q((*row)[0]));
        for (int c = 1; c < COL_COUNT; ++c)
            List()->SetItemText(0, c, Q((*row)[c]));
    }
}

void CEditScheduleDlg::PurgePastOneShots()
{
    scheduleCount = UpdateScheduleCounter();
    // The leading colons are needed: inside the class the plain name means this member, which
    // takes no arguments and hides the free function. Without a local time nothing can be judged
    // as past, so nothing is purged.
    if (const auto now = Now())
        ::PurgePastOneShots(*now, scheduleCount);
}

// Writes a list file and leaves the entries and the rows alone, so it sets none of the flags that
// OnCloseButton looks at.
void CEditScheduleDlg::OnSaveScheduleList()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Save Schedule Settings");
    request.filter = QString::fromLatin1(kListFilter);
    request.parent = this;
    const QStringList chosen = ui::FileDialog(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    // The name gets its extension first, so the question is about the file
    // that is really written.
    const std::string name = ScheduleListFileName(chosen.front().toStdString());
    if (QFileInfo::exists(Q(name)) &&
        MessageBox(this, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(Q(name)),
                   "Save Schedule Settings", ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
        return;
    const ScheduleListResult result = SaveScheduleList(name);
    // The result brings its own caption and text for success and failure alike; ok only selects
    // the icon.
    MessageBox(this, Q(result.message), result.caption.c_str(),
               ui::MB_OK | (result.ok ? ui::MB_ICONINFORMATION : ui::MB_ICONERROR));
}

void CEditScheduleDlg::OnLoadScheduleList()
{
    loaded = true;
    if (MessageBox(this,
                   QStringLiteral("Erase current Schedule Settings?\n (If not, please save current settings first)"),
                   "Load", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
        return;
    ui::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Load Schedule Settings");
    request.filter = QString::fromLatin1(kListFilter);
    request.parent = this;
    const QStringList chosen = ui::FileDialog(request);
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return;
    // The stored schedules give way only to a file that was read and checked.
    const ScheduleListResult result = LoadScheduleList(chosen.front().toStdString());
    // The rows are left in place on failure, as they still match the stored entries.
    if (!result.ok) {
        MessageBox(this, Q(result.message), result.caption.c_str(), ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // Must come before the refill, or the old rows would remain below the loaded ones.
    List()->DeleteAllItems();
    FillScheduleList();
}

void CEditScheduleDlg::OnCloseButton()
{
    // A flag is set as soon as its command starts, so even an add that was refused or a load that
    // was cancelled closes without the question.
    if (added || deleted || loaded) {
        scheduleCount = UpdateScheduleCounter();
        EndDialog(ui::IDOK);
        return;
    }
    // Reached only when no add, delete or load was started; answering with Cancel keeps the editor
    // open.
    if (MessageBox(this,
                   QStringLiteral("You haven't added nor changed any schedule information \n Exit the Edit Schedule "
                                  "window?"),
                   "Exit the Schedule Edit window?", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK)
        EndDialog(ui::IDOK);
}
