/*
 * Checks the text rules that turn a typed or scheduled path into a record file, and the dialog,
 * extension and window title that go with it. The tests mostly run a table of inputs through one
 * function, so a new rule becomes a new row. Two ways of dropping an extension are kept apart
 * here: typed text loses whatever extension its file name has, while a schedule target loses only
 * known recording extensions. The record file is held without its extension, and a separate
 * function appends that again.
 */
#include "window_logic/RecordFilePath.h"
#include "common/TempDir.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(RecordFilePath, ATextIsTrimmedAndLosesOnlyTheFileNamesExtensionOnce)
{
    // The link has to exist before the table runs. Its name ends in .ts, which an ordinary path
    // would lose, but it resolves to a device, so the expected result is the unchanged name.
    testsupport::TempDir dir("kelvra-record-file");
    const std::string device = dir.file("out.ts");
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    struct Case {
        std::string typed;
        std::string current;
        std::string recordFile;
    };
    // Trimmed text equal to the current record file counts as already stripped: with /rec/news.bbc
    // current, the same text keeps .bbc, while /rec/news.bbc.ts loses just .ts. A dot in a folder
    // name is not an extension, so /rec/my.dir/rec stays as it is.
    const Case cases[] = {
        {"  /rec/my.file.ts  ", "", "/rec/my.file"},
        {"/rec/show.ts", "/rec/other", "/rec/show"},
        {"/rec/my.dir/rec", "", "/rec/my.dir/rec"},
        {"/rec/my.dir/rec.ts", "", "/rec/my.dir/rec"},
        {"\t/rec/show\n", "", "/rec/show"},
        {"show.sdi", "", "show"},
        {"/rec/dir/", "", "/rec/dir/"},
        {"   ", "", ""},
        {"", "/rec/show", ""},
        // The current record file is already without its extension.
        {" /rec/news.bbc ", "/rec/news.bbc", "/rec/news.bbc"},
        {"/rec/news.bbc.ts", "/rec/news.bbc", "/rec/news.bbc"},
        // A device is written as it is named.
        {"/dev/null", "", "/dev/null"},
        {device, "", device},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RecordFileFromText(c.typed, c.current), c.recordFile);
    }
}

// The cut lies after the last slash and the slash stays with the directory, so directory plus base
// name gives the record file again. Without a slash the directory is empty; with a trailing slash
// the base name is.
TEST(RecordFilePath, ASplitTakesTheWholeNameAsTheBaseName)
{
    struct Case {
        const char* recordFile;
        const char* base;
        const char* directory;
    };
    for (Case c : {Case{"/rec/my.dir/news.bbc", "news.bbc", "/rec/my.dir/"}, Case{"/rec/show", "show", "/rec/"},
                   Case{"show", "show", ""}, Case{"/rec/dir/", "", "/rec/dir/"}, Case{"", "", ""}}) {
        const RecordFileParts p = SplitRecordFile(c.recordFile);
        EXPECT_EQ(p.recordFile, c.recordFile);
        EXPECT_EQ(p.baseFileName, c.base) << c.recordFile;
        EXPECT_EQ(p.recordDirectory, c.directory) << c.recordFile;
    }
}

// Known extensions match in either case, so .TS goes like .ts. The ending .bbc is not one of them:
// /rec/news.bbc stays whole, and /rec/news.bbc.ts loses a single extension.
TEST(RecordFilePath, AScheduleTargetLosesOnlyARecordingExtension)
{
    struct Case {
        const char* path;
        const char* target;
    };
    for (Case c :
         {Case{"/rec/sched.ts", "/rec/sched"}, Case{"/rec/sched.TS", "/rec/sched"}, Case{" /rec/cap.sdi ", "/rec/cap"},
          Case{"/rec/a.m2a", "/rec/a"}, Case{"/rec/a.l3", "/rec/a"}, Case{"/rec/news.bbc", "/rec/news.bbc"},
          Case{"/rec/news.bbc.ts", "/rec/news.bbc"}, Case{"/rec.d/sched", "/rec.d/sched"}, Case{"", ""}})
        EXPECT_EQ(ScheduleTargetName(c.path), c.target) << c.path;
}

TEST(RecordFilePath, EachInputKindHasItsDialogAndExtension)
{
    struct Case {
        RecordInputKind kind;
        const char* filter;
        const char* title;
        const char* extension;
        const char* written; // what the writer gives the files
    };
    const char* ts = "TS Files (*.ts;*.trp)|*.ts;*.trp|All Files (*.*)|*.*||";
    // The rows also fix the precedence: with the first three flags set the SDI entry wins, without
    // the first the IQ entry, and then the number picks the DAB format. Number 4 gives empty
    // texts, and a default kind gives the transport stream.
    const Case cases[] = {
        {{}, ts, "Save MPEG-2 Transport Stream", ".ts", ".ts"},
        {{true, true, true, 0, true},
         "SDI Files (*.sdi;*.hex)|*.sdi;*.hex|All Files (*.*)|*.*||",
         "Save SDI Video Stream",
         ".sdi",
         ".sdi"},
        {{false, true, true, 0, true}, "IQ Files (*.iq)|*.iq|All Files (*.*)|*.*||", "Save IQ Samples", ".iq", ".iq"},
        {{false, false, true, 0, true},
         "DAB Files (*.eti)|*.eti|All Files (*.*)|*.*||",
         "Save DAB File",
         ".eti",
         ".eti"},
        {{false, false, true, 1},
         "MPEG Audio Files (*.m2a)|*.m2a|All Files (*.*)|*.*||",
         "Save MPEG File",
         ".mp2",
         ".m2a"},
        {{false, false, true, 2}, "AAC Files (*.aac)|*.aac|All Files (*.*)|*.*||", "Save AAC File", ".aac", ".aac"},
        {{false, false, true, 3}, ts, "Save MPEG-2 Transport Stream", ".ts", ".ts"},
        {{false, false, true, 4}, "", "", "", ""},
        {{false, false, false, 0, true}, "L3 Files (*.l3)|*.l3|All Files (*.*)|*.*||", "Save L.3 Frames", ".ts", ".l3"},
    };
    for (const Case& c : cases) {
        const RecordFileDialog d = RecordFileDialogFor(c.kind);
        // The string comparison tells a null pointer from an empty string, so the dialog must hold
        // real empty strings for the kind without a dialog.
        EXPECT_STREQ(d.filter, c.filter);
        EXPECT_STREQ(d.title, c.title);
        EXPECT_STREQ(d.extension, c.extension);
        // The dialog's extension and the written one are checked apart because they can differ:
        // .mp2 against .m2a, and .ts against .l3.
        EXPECT_EQ(RecordFileExtension(c.kind), c.written) << c.filter;
    }
    // Covers the step from the settings to the input kind: DAB mode with format 2 must end at the
    // AAC row.
    SettingsStore store;
    store.SetDabMode(true);
    store.SetDabFormat(2);
    EXPECT_STREQ(RecordFileDialogFor(RecordInputKindOf(store)).extension, ".aac");
}

// The comparison respects case, so test.TS becomes test.TS.ts. A path shorter than the extension,
// such as ts, must not be read before its start, and an empty extension adds nothing.
TEST(RecordFilePath, TheExtensionIsAppendedUnlessThePathEndsWithItExactly)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    for (Case c : {Case{"/rec/test", ".ts", "/rec/test.ts"}, Case{"/rec/test.ts", ".ts", "/rec/test.ts"},
                   Case{"/rec/test.TS", ".ts", "/rec/test.TS.ts"}, Case{"ts", ".ts", "ts.ts"},
                   Case{"/rec/a.sdi", ".ts", "/rec/a.sdi.ts"}, Case{"/rec/a", "", "/rec/a"}})
        EXPECT_EQ(WithExtension(c.path, c.extension), c.result) << c.path;
}

TEST(RecordFilePath, TheTitleNamesTheInstanceAndTheFileWithoutItsFolder)
{
    EXPECT_EQ(RecordFileTitle(0, "/rec/my.dir/show"), "0. KELVRA - show");
    EXPECT_EQ(RecordFileTitle(3, "/rec/show.ts"), "3. KELVRA - show.ts");
    EXPECT_EQ(RecordFileTitle(1, ""), "1. KELVRA - ");
}

// After trimming, the path must match with its case, directly in the home folder, with .ts or no
// extension. A subfolder or another user's home does not count.
TEST(RecordFilePath, TheDetailedReportFileIsTheReportNameInTheHomeFolder)
{
    struct Case {
        const char* file;
        bool report;
    };
    for (Case c : {Case{"/home/op/TW_DetailedReport.ts", true}, Case{"/home/op/TW_DetailedReport", true},
                   Case{" /home/op/TW_DetailedReport.ts ", true}, Case{"/home/op/TW_DetailedReport.TS", false},
                   Case{"/home/other/TW_DetailedReport.ts", false}, Case{"/home/op/rec/TW_DetailedReport.ts", false},
                   Case{"C:\\TW_DetailedReport.ts", false}})
        EXPECT_EQ(IsDetailedReportFile(c.file, "/home/op"), c.report) << c.file;
    // A home folder that already ends in a slash must not lead to a double slash and a missed
    // match.
    EXPECT_TRUE(IsDetailedReportFile("/home/op/TW_DetailedReport.ts", "/home/op/"));
}

} // namespace
