#pragma once
// The options sheet over a memory profile, a private store and window
// services that record every box and answer file dialogs from a script.
#include "window_logic/MainSettings.h"
#include "dialogs/options/OptionsSheet.h"
#include "engine/profile/MemoryProfileStore.h"
#include "engine/settings/SettingsStore.h"
#include "support/QtTestApp.h"
#include "ui/Services.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace testsupport {

inline constexpr const char* kSection = "4711_01";

// Keeps every value written, as "i:<number>" or "s:<text>", per section.
class ListingStore : public MemoryProfileStore {
public:
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    std::map<std::string, std::map<std::string, std::string>> listing;
};

struct FakeServices : ui::Services {
    struct Box {
        QString text;
        unsigned type;
    };
    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned type) override;
    QStringList FileDialog(const ui::FileDialogRequest& r) override;
    std::vector<Box> boxes;
    std::vector<ui::FileDialogRequest> requests;
    QStringList fileAnswer;
};

class OptionsTest : public testsupport::QtTest {
protected:
    OptionsTest();
    ~OptionsTest() override;

    // Runs the sheet modally; steps act on it while it is open and end it.
    OptionsChanges Run(const std::function<void(ui::PropertySheet&)>& steps);
    template <class Page>
    Page* PageAt(ui::PropertySheet& sheet, int index)
    {
        return dynamic_cast<Page*>(sheet.GetPage(index));
    }
    // Clicks the check box or button id of the active page.
    static void Click(ui::Dialog& page, int id);
    // Types text into edit id (replacing what it shows); leave moves the
    // focus on to another control of the page afterwards.
    static void Type(ui::Dialog& page, int id, const QString& text, bool leave);
    // The value written to name in section, "" when none was.
    std::string Written(const std::string& name, const std::string& section = kSection) const;

    std::shared_ptr<ListingStore> memory = std::make_shared<ListingStore>();
    std::shared_ptr<ProfileStore> previous;
    SettingsStore store;
    MainSettings settings;
    FakeServices services;
    int resets = 0;
    std::unique_ptr<COptionsSheet> sheet;
};

} // namespace testsupport
