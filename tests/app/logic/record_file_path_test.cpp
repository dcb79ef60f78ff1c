/*
 * Checks how a typed record path is cleaned and split, and how the input kind picks the save
 * dialog and the extension. Further tests cover adding that extension, building the window title
 * and recognising the detailed report's file. Most are tables of inputs with the exact strings
 * expected, so a new rule is best added as a row.
 */
#include "app/logic/RecordFilePath.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordFilePath, NormalisingTrimsAndCutsOnlyTheFileNamesExtension)
{
    struct Case {
        const char* typed;
        const char* recordFile;
        const char* base;
        const char* directory;
    };
    // Two different cuts apply: the record file loses its last extension, while the base name ends
    // at the first dot. So my.file.ts gives the file my.file and the base my. A dot in a folder
    // name counts for neither, and a path ending in a slash is all directory with an empty base.
    const Case cases[] = {
        {"  /rec/my.file.ts  ", "/rec/my.file", "my", "/rec/"},
        {"/rec/show.ts", "/rec/show", "show", "/rec/"},
        {"/rec/my.dir/rec", "/rec/my.dir/rec", "rec", "/rec/my.dir/"},
        {"/rec/my.dir/rec.ts", "/rec/my.dir/rec", "rec", "/rec/my.dir/"},
        {"\t/rec/show\n", "/rec/show", "show", "/rec/"},
        {"show.sdi", "show", "show", ""},
        {"/rec/dir/", "/rec/dir/", "", "/rec/dir/"},
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const RecordFileParts p = NormaliseRecordFile(c.typed);
        EXPECT_EQ(p.recordFile, c.recordFile);
        EXPECT_EQ(p.baseFileName, c.base);
        EXPECT_EQ(p.recordDirectory, c.directory);
    }
    // A plain split keeps the extension in the path.
    const RecordFileParts split = SplitRecordFile("/rec/my.dir/show.ts");
    EXPECT_EQ(split.recordFile, "/rec/my.dir/show.ts");
    EXPECT_EQ(split.baseFileName, "show");
    EXPECT_EQ(split.recordDirectory, "/rec/my.dir/");
}

TEST(RecordFilePath, EachInputKindHasItsDialogAndExtension)
{
    struct Case {
        InputKind kind;
        const char* filter;
        const char* title;
        const char* extension;
    };
    const char* ts = "TS Files (*.ts;*.trp)|*.ts;*.trp|All Files (*.*)|*.*||";
    // The rows show the order of precedence. The first flag decides even when the others are set,
    // then the second. With the third set, the number selects the format from 0 to 3, and 4 gives
    // empty strings rather than a default. The last flag matters for L.3 when the first three are
    // off.
    const Case cases[] = {
        {{}, ts, "Save MPEG-2 Transport Stream", ".ts"},
        {{true, true, true, 0, true},
         "SDI Files (*.sdi;*.hex)|*.sdi;*.hex|All Files (*.*)|*.*||",
         "Save SDI Video Stream",
         ".sdi"},
        {{false, true, true, 0, true}, "IQ Files (*.iq)|*.iq|All Files (*.*)|*.*||", "Save IQ Samples", ".iq"},
        {{false, false, true, 0, true}, "DAB Files (*.eti)|*.eti|All Files (*.*)|*.*||", "Save DAB File", ".eti"},
        {{false, false, true, 1}, "MPEG Audio Files (*.m2a)|*.m2a|All Files (*.*)|*.*||", "Save MPEG File", ".mp2"},
        {{false, false, true, 2}, "AAC Files (*.aac)|*.aac|All Files (*.*)|*.*||", "Save AAC File", ".aac"},
        {{false, false, true, 3}, ts, "Save MPEG-2 Transport Stream", ".ts"},
        {{false, false, true, 4}, "", "", ""},
        {{false, false, false, 0, true}, "L3 Files (*.l3)|*.l3|All Files (*.*)|*.*||", "Save L.3 Frames", ".ts"},
    };
    for (const Case& c : cases) {
        const RecordFileDialog d = RecordFileDialogFor(c.kind);
        // The fields are C strings, so their contents must be compared and not their addresses.
        EXPECT_STREQ(d.filter, c.filter);
        EXPECT_STREQ(d.title, c.title);
        EXPECT_STREQ(d.extension, c.extension);
    }
    // Goes through the stored settings instead of a hand-made kind: DAB mode with format 2 must
    // lead to the same .aac as the row above.
    SettingsStore store;
    store.SetDabMode(true);
    store.SetDabFormat(2);
    EXPECT_STREQ(RecordFileDialogFor(InputKindOf(store)).extension, ".aac");
}

TEST(RecordFilePath, TheExtensionIsAppendedUnlessThePathEndsWithItExactly)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // The comparison is case-sensitive and includes the dot, so test.TS and a bare ts both get .ts
    // added. A different extension is kept in front of the new one, and an empty extension changes
    // nothing.
    for (Case c : {Case{"/rec/test", ".ts", "/rec/test.ts"}, Case{"/rec/test.ts", ".ts", "/rec/test.ts"},
                   Case{"/rec/test.TS", ".ts", "/rec/test.TS.ts"}, Case{"ts", ".ts", "ts.ts"},
                   Case{"/rec/a.sdi", ".ts", "/rec/a.sdi.ts"}, Case{"/rec/a", "", "/rec/a"}})
        EXPECT_EQ(WithExtension(c.path, c.extension), c.result) << c.path;
}

TEST(RecordFilePath, TheTitleNamesTheInstanceAndTheFileWithoutItsFolder)
{
    // Everything up to the last slash is dropped, but an extension stays, as in show.ts. With no
    // file the title ends after the dash.
    EXPECT_EQ(RecordFileTitle(0, "/rec/my.dir/show"), "0. KELVRA - show");
    EXPECT_EQ(RecordFileTitle(3, "/rec/show.ts"), "3. KELVRA - show.ts");
    EXPECT_EQ(RecordFileTitle(1, ""), "1. KELVRA - ");
}

TEST(RecordFilePath, TheDetailedReportFileIsTheReportNameInTheHomeFolder)
{
    struct Case {
        const char* file;
        bool report;
    };
    // Surrounding blanks and a missing .ts are accepted. Upper-case .TS, another home and a folder
    // below the home are not.
    for (Case c : {Case{"/home/op/TW_DetailedReport.ts", true}, Case{"/home/op/TW_DetailedReport", true},
                   Case{" /home/op/TW_DetailedReport.ts ", true}, Case{"/home/op/TW_DetailedReport.TS", false},
                   Case{"/home/other/TW_DetailedReport.ts", false}, Case{"/home/op/rec/TW_DetailedReport.ts", false},
                   Case{"C:\\TW_DetailedReport.ts", false}})
        EXPECT_EQ(IsDetailedReportFile(c.file, "/home/op"), c.report) << c.file;
    // The home folder may be given with a closing slash and still match.
    EXPECT_TRUE(IsDetailedReportFile("/home/op/TW_DetailedReport.ts", "/home/op/"));
}

} // namespace
