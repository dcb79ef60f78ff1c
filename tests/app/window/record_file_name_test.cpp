// The record file's name through the window: the extension of a name that
// comes in is cut once and a stored name is applied as it is, so every start
// records into the file the operator named.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kOtherPort = "4702145000_03";

std::uintmax_t Size(const std::string& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// The files of the folder whose names begin with prefix, with their sizes.
std::map<std::string, std::uintmax_t> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, std::uintmax_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(prefix))
            found[e.path().filename().string()] = Size(e.path().string());
    return found;
}

} // namespace

class RecordFileNameTest : public WindowFixture {
protected:
    std::string PortSectionLines() const override
    {
        return "[" + std::string(kOtherPort) + "]\nRecord File=s:" + dir.file("other") + "\n";
    }

    std::string Field() const { return dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(); }
    void Type(const std::string& text)
    {
        dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(text));
        dlg->OnKillfocusRecordFile();
    }

    // Record until written holds data, then Stop.
    void RecordInto(const std::string& written)
    {
        CKelvraApp& app = GetKelvraApp();
        ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
        if (!written.empty()) {
            ASSERT_TRUE(Until([&] { return Size(written) >= 64u << 10; }, 30000)) << written;
        }
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }
};

TEST_F(RecordFileNameTest, ADottedNameIsRecordedUnderItsNameAtEveryStart)
{
    struct Entry {
        const char* name;
        std::function<void(const std::string& withExtension)> enter;
    };
    const Entry entries[] = {
        {"typed", [&](const std::string& file) { Type(" " + file + " "); }},
        {"chosen",
         [&](const std::string& file) {
             boxes.fileAnswers.push_back({QString::fromStdString(file)});
             ASSERT_TRUE(dlg->RouteCommand(ID_FILE_SAVE_AS));
         }},
        {"stored",
         [&](const std::string& file) {
             // As a profile holds it: without the extension, which the writer adds.
             ASSERT_TRUE(ProfileSection::WriteStringIn(kPortSection, "Record File", file.substr(0, file.size() - 3)));
             ASSERT_TRUE(SelectPort(kOtherPort));
             ASSERT_TRUE(SelectPort(kPortSection));
         }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string name = dir.file(std::string(e.name) + ".bbc");
        e.enter(name + ".ts");
        const SettingsStore& s = GetSettingsStore();
        EXPECT_EQ(s.GetRecordFile(), name);
        EXPECT_EQ(s.GetBaseFileName(), std::string(e.name) + ".bbc");
        EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Record File"), name);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "0. KELVRA - " + std::string(e.name) + ".bbc");
        for (int run = 0; run < 2; ++run) {
            // What applies the record file again: the field left as it is,
            // and the section loaded anew, as at the next start.
            dlg->OnKillfocusRecordFile();
            ASSERT_TRUE(SelectPort(kOtherPort));
            ASSERT_TRUE(SelectPort(kPortSection));
            EXPECT_EQ(s.GetRecordFile(), name) << run;
            EXPECT_EQ(Field(), " " + name) << run;
            RecordInto(name + ".ts");
        }
        const std::map<std::string, std::uintmax_t> files = FilesStartingWith(dir.path(), e.name);
        ASSERT_EQ(files.size(), 1u) << files.begin()->first;
        EXPECT_EQ(files.begin()->first, std::string(e.name) + ".bbc.ts");
    }
}
