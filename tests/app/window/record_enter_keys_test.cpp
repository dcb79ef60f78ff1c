// Enter in a recording-option field commits it as leaving the field would.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "controls/TimerEdit.h"
#include "controls/VzEdit.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Puts a value into each record field, presses Enter there and checks that it arrives in the
// settings and in the profile section, without the test moving the focus away first. The mode or
// option that goes with a field is chosen before its value is set. The steps share one window, so
// each starts from the state the last one left.
class RecordEnterKeysTest : public WindowFixture {
protected:
    // Gives the field the focus and presses Enter in it.
    void EnterIn(QWidget* field)
    {
        dlg->activateWindow();
        field->setFocus();
        ASSERT_TRUE(Until([&] { return field->hasFocus(); }))
            << "no focus for field " << field->objectName().toStdString();
        // hasFocus() is also true while a focus proxy of the field holds the focus, so the key
        // goes to the widget that really has it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};

TEST_F(RecordEnterKeysTest, EnterCommitsTheRecordFileTheSizesAndTheCounts)
{
    SettingsStore& s = GetSettingsStore();

    // The blanks around the name and the extension are cut on commit: " entered.ts " is stored as
    // "entered", here with its folder in front.
    dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(" " + dir.file("entered") + ".ts "));
    EnterIn(Inside().controls.recordFileEdit);
    EXPECT_EQ(s.GetRecordFile(), dir.file("entered"));
    EXPECT_EQ(ProfileSection::ReadString("Record File"), dir.file("entered"));

    dlg->OnRecordMode(IDC_MODE_SIZE);
    dlg->SetDlgItemText(IDC_FILE_SIZE, QStringLiteral("37"));
    EnterIn(Inside().controls.fileSizeEdit);
    EXPECT_EQ(Inside().maxSizeMb, 37);
    EXPECT_EQ(ProfileSection::ReadInt("Max Size"), 37);

    dlg->OnRecordMode(IDC_MODE_DURATION);
    Inside().controls.fileDurationEdit->SetSeconds(125);
    EnterIn(Inside().controls.fileDurationEdit);
    EXPECT_EQ(Inside().fileDurationSec, 125u);
    EXPECT_EQ(ProfileSection::ReadInt("Max Time"), 125);

    dlg->OnRecordOption(IDC_OPTION_MULTIPLE);
    dlg->SetDlgItemText(IDC_MAX_FILES, QStringLiteral("9"));
    EnterIn(Inside().controls.maxFilesEdit);
    EXPECT_EQ(s.GetMaxFiles(), 9);
    EXPECT_EQ(ProfileSection::ReadInt("Maximum Number of files"), 9);

    // The box is set first and its handler called after it, the order a click on an automatic
    // check box has.
    dlg->CheckDlgButton(IDC_ERASE_AFTER, ui::BST_CHECKED);
    dlg->OnAutoEraseAfter();
    dlg->SetDlgItemText(IDC_ERASE_HOURS, QStringLiteral("5"));
    EnterIn(Inside().controls.eraseHoursEdit);
    EXPECT_EQ(s.GetEraseAgeHours(), 5);
    EXPECT_EQ(ProfileSection::ReadInt("Old Files deletion condition (in hours)"), 5);
}

} // namespace
