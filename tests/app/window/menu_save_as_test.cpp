// Recorder > File Save As and the "Save As" button: the save dialog offered
// for the input kind, and what the chosen name does to the record file, the
// edit, the title, the settings store and the profile.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

using namespace testsupport;

// Choose() queues the answer, routes the command and returns the request the dialog was given. The
// tests then follow the name to the edit, which shows a leading space and the extension, and to
// the store and the profile, which hold it without the added extension.
class SaveAsFixture : public WindowFixture {
protected:
    // Chooses path in the dialog of the command id (an empty one cancels);
    // the request it was asked.
    ui::FileDialogRequest Choose(const std::string& path, int id = ID_FILE_SAVE_AS)
    {
        // Queued before the command is routed, because the dialog is answered while RouteCommand
        // runs. A cancel is an empty list, not a list with an empty name.
        boxes.fileAnswers.push_back(path.empty() ? QStringList() : QStringList{QString::fromStdString(path)});
        // Requests pile up over a test that chooses several times, so the count before is needed
        // to show that this command asked exactly once.
        const std::size_t before = boxes.fileRequests.size();
        EXPECT_TRUE(dlg->RouteCommand(id));
        EXPECT_EQ(boxes.fileRequests.size(), before + 1);
        // EXPECT_EQ does not stop the helper, and back() on an empty container is undefined, so an
        // empty request stands in when no dialog was asked for.
        return boxes.fileRequests.empty() ? ui::FileDialogRequest{} : boxes.fileRequests.back();
    }

    std::string EditText() const { return dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(); }
    // "Record File" of the port's profile section.
    std::string StoredRecordFile() const { return ProfileSection::ReadStringIn(PortKey(), ResString(52)); }
};

// Adds nothing to the helpers; it gives the plain tests a suite of their own, apart from the one
// that runs once per port.
class SaveAsTest : public SaveAsFixture {};

TEST_F(SaveAsTest, TheChosenNameGetsTheExtensionInTheEditAndIsStoredWithout)
{
    const ui::FileDialogRequest r = Choose(dir.file("show"));
    EXPECT_TRUE(r.save);
    EXPECT_TRUE(r.pathMustExist);
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_EQ(r.parent, dlg.get());
    EXPECT_EQ(r.title, QStringLiteral("Save MPEG-2 Transport Stream"));
    EXPECT_EQ(r.filter, QStringLiteral("TS Files (*.ts;*.trp)|*.ts;*.trp|All Files (*.*)|*.*||"));
    // The current record file is proposed.
    EXPECT_EQ(r.initialPath.toStdString(), RecordFile());

    const SettingsStore& s = GetSettingsStore();
    EXPECT_EQ(EditText(), " " + dir.file("show") + ".ts");
    EXPECT_EQ(s.GetRecordFile(), dir.file("show"));
    EXPECT_EQ(s.GetBaseFileName(), "show");
    // The directory keeps its trailing slash, so directory and base name joined give the record
    // file again.
    EXPECT_EQ(s.GetRecordDirectory(), dir.path() + "/");
    EXPECT_EQ(StoredRecordFile(), dir.file("show"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("0. KELVRA - show"));
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);

    // The comparison with the extension is exact: ".TS" is not ".ts".
    Choose(dir.file("upper.TS"));
    // The edit therefore ends in "upper.TS.ts", while the store keeps "upper.TS" whole, as nothing
    // was recognised as an extension to strip.
    EXPECT_EQ(EditText(), " " + dir.file("upper.TS") + ".ts");
    EXPECT_EQ(s.GetRecordFile(), dir.file("upper.TS"));
    EXPECT_EQ(s.GetBaseFileName(), "upper.TS");
    EXPECT_EQ(StoredRecordFile(), dir.file("upper.TS"));

    // A name that has it already keeps it once; the button does the same.
    const ui::FileDialogRequest again = Choose(dir.file("twice.ts"), IDC_SAVE_AS);
    // The proposal is the stored name, "upper.TS", not the "upper.TS.ts" shown in the edit.
    EXPECT_EQ(again.initialPath.toStdString(), dir.file("upper.TS"));
    EXPECT_EQ(EditText(), " " + dir.file("twice.ts"));
    EXPECT_EQ(s.GetRecordFile(), dir.file("twice"));
}

TEST_F(SaveAsTest, ACancelledDialogChangesNothing)
{
    const SettingsStore& s = GetSettingsStore();
    const std::string edit = EditText();
    const QString title = dlg->windowTitle();
    const auto stored = StoredRecordFile();
    Choose("");
    EXPECT_EQ(EditText(), edit);
    EXPECT_EQ(s.GetRecordFile(), RecordFile());
    EXPECT_EQ(s.GetBaseFileName(), "rec");
    EXPECT_EQ(StoredRecordFile(), stored);
    EXPECT_EQ(dlg->windowTitle(), title);
    // Cancelling is no error, so no message text may have been recorded.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SaveAsTest, AChosenFileEndsTheNoFileState)
{
    GetSettingsStore().SetRecordFile("");
    // Applies the emptied name to the window. The two assertions after it make sure that the ready
    // state seen later comes from the chosen file.
    dlg->ApplyRecordFile();
    ASSERT_EQ(GetKelvraApp().appState.load(), APP_UNUSABLE);
    ASSERT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    Choose(dir.file("chosen"), IDC_SAVE_AS);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    EXPECT_FALSE(GetKelvraApp().HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    EXPECT_EQ(StatusText(), QStringLiteral("Ready"));
    EXPECT_EQ(StoredRecordFile(), dir.file("chosen"));
}

TEST_F(SaveAsTest, EachInputKindOffersItsOwnFilterAndExtension)
{
    struct Case {
        bool sdi, iq, dab;
        // Matters only for the rows with dab set: 0 gives ".eti", 1 ".mp2", 2 ".aac", 3 ".ts" and
        // 4 no extension at all, so that the bare name stays as it is.
        int dabFormat;
        bool l3;
        const char* filter;
        const char* title;
        const char* extension;
    };
    const char* ts = "TS Files (*.ts;*.trp)|*.ts;*.trp|All Files (*.*)|*.*||";
    // The rows also fix the precedence. The first has every kind switched on and SDI wins; the
    // next drop SDI, then IQ, showing IQ before DAB and DAB before L.3. Transport stream is what
    // remains when no kind is set.
    const Case cases[] = {
        {true, true, true, 0, true, "SDI Files (*.sdi;*.hex)|*.sdi;*.hex|All Files (*.*)|*.*||",
         "Save SDI Video Stream", ".sdi"},
        {false, true, true, 0, true, "IQ Files (*.iq)|*.iq|All Files (*.*)|*.*||", "Save IQ Samples", ".iq"},
        {false, false, true, 0, true, "DAB Files (*.eti)|*.eti|All Files (*.*)|*.*||", "Save DAB File", ".eti"},
        // The filter offers *.m2a while a bare name gets ".mp2".
        {false, false, true, 1, false, "MPEG Audio Files (*.m2a)|*.m2a|All Files (*.*)|*.*||", "Save MPEG File",
         ".mp2"},
        {false, false, true, 2, false, "AAC Files (*.aac)|*.aac|All Files (*.*)|*.*||", "Save AAC File", ".aac"},
        {false, false, true, 3, false, ts, "Save MPEG-2 Transport Stream", ".ts"},
        {false, false, true, 4, false, "", "", ""},
        // L.3 offers *.l3 while a bare name gets ".ts".
        {false, false, false, 0, true, "L3 Files (*.l3)|*.l3|All Files (*.*)|*.*||", "Save L.3 Frames", ".ts"},
        {false, false, false, 0, false, ts, "Save MPEG-2 Transport Stream", ".ts"},
    };
    SettingsStore& s = GetSettingsStore();
    int n = 0;
    for (const Case& c : cases) {
        // The format number tells apart the two rows that share the transport stream title: one
        // trace ends in 3, the other in 0.
        SCOPED_TRACE(c.title + std::to_string(c.dabFormat));
        // All five settings are written for each row, so none carries over from the row before.
        s.SetSdiMode(c.sdi);
        s.SetIqMode(c.iq);
        s.SetDabMode(c.dab);
        s.SetDabFormat(c.dabFormat);
        s.SetL3Mode(c.l3);
        // A new name per row, "kind1", "kind2" and so on, so that text left from the previous row
        // cannot pass for this one's.
        const std::string name = dir.file("kind" + std::to_string(++n));
        const ui::FileDialogRequest r = Choose(name);
        EXPECT_EQ(r.filter.toStdString(), c.filter);
        EXPECT_EQ(r.title.toStdString(), c.title);
        EXPECT_EQ(EditText(), " " + name + c.extension);
        EXPECT_EQ(s.GetRecordFile(), name);
    }
}

// The kind comes from the input set-up of the selected port.
struct PortKind {
    // Becomes the last part of the test's name, so it has to be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    const char* key;
    const char* lines; // of the port's profile section
    const char* title;
    const char* extension;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PortKind; failures then print the name instead of raw bytes.
void PrintTo(const PortKind& c, std::ostream* os) { *os << c.name; }

class SaveAsPortTest : public SaveAsFixture, public testing::WithParamInterface<PortKind> {
protected:
    // GoogleTest sets the parameter before it creates the fixture object, so GetParam() already
    // works during set-up.
    std::string PortKey() const override { return GetParam().key; }
    std::string PortSectionLines() const override { return GetParam().lines; }
};

TEST_P(SaveAsPortTest, TheSelectedPortsInputKindChoosesTheDialog)
{
    const PortKind& p = GetParam();
    // No mode is set in the store here, unlike in the table test above; the dialog has to follow
    // from the port alone.
    const ui::FileDialogRequest r = Choose(dir.file("port"), IDC_SAVE_AS);
    EXPECT_EQ(r.title.toStdString(), p.title);
    EXPECT_EQ(EditText(), " " + dir.file("port") + p.extension);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), dir.file("port"));
}

// Only the DAB port needs a line of its own in the profile section, a frequency; the other two
// start without extra lines.
INSTANTIATE_TEST_SUITE_P(Ports, SaveAsPortTest,
                         testing::Values(PortKind{"Sdi", "4702154000_01", "", "Save SDI Video Stream", ".sdi"},
                                         PortKind{"Dab", "4702138000_04", "Frequency=i:223936\n", "Save DAB File",
                                                  ".eti"},
                                         PortKind{"Spi", "4702145000_03", "", "Save MPEG-2 Transport Stream", ".ts"}),
                         [](const testing::TestParamInfo<PortKind>& info) { return std::string(info.param.name); });

} // namespace
