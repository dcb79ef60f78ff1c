/*
 * Builds an options sheet whose profile, settings store and window services belong to the test,
 * runs it modally and reports what reached the profile. The constructor puts the recording store
 * and the services into global slots before it creates the sheet; the destructor removes the sheet
 * first and then empties or restores those slots. Run queues the steps and blocks in the modal
 * loop, so Click and Type work on an open sheet, and Written reads the listing.
 */
#include "support/OptionsFixture.h"

#include "engine/profile/ProfileSection.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace testsupport {

// The type prefix keeps the number 5 ("i:5") apart from the text 5 ("s:5"), so a test also sees
// which call wrote a value.
bool ListingStore::WriteInt(const std::string& section, const std::string& name, std::int32_t value)
{
    listing[section][name] = "i:" + std::to_string(value);
    return MemoryProfileStore::WriteInt(section, name, value);
}

bool ListingStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    listing[section][name] = "s:" + value;
    return MemoryProfileStore::WriteString(section, name, value);
}

int FakeServices::MessageBox(QWidget*, const QString& text, const QString&, unsigned type)
{
    boxes.push_back({text, type});
    return ui::IDOK;
}

QStringList FakeServices::FileDialog(const ui::FileDialogRequest& r)
{
    requests.push_back(r);
    return fileAnswer;
}

OptionsTest::OptionsTest()
{
    // InstallStore hands back the store it replaces, which the destructor installs again.
    previous = ProfileSection::InstallStore(memory);
    ProfileSection::Set(kSection);
    ui::SetServices(&services);
    store.SetLogDirectory("/home/op/rec/");
    store.SetLogFileName("KelvraLog.txt");
    store.SetLogDirIsRecordDir(false);
    store.SetEraseOnlyOwnFiles(false);
    sheet = std::make_unique<COptionsSheet>(settings, COptionsSheet::Collaborators{&store, [this] { ++resets; }});
}

OptionsTest::~OptionsTest()
{
    // The sheet holds a pointer to store and a callback on this fixture, so it goes while both
    // still exist.
    sheet.reset();
    ui::SetServices(nullptr);
    ProfileSection::InstallStore(previous);
    ProfileSection::Set("");
}

OptionsChanges OptionsTest::Run(const std::function<void(ui::PropertySheet&)>& steps)
{
    ui::PropertySheet& s = sheet->Sheet();
    // The timer fires only once DoModal runs its event loop. Capturing by reference works because
    // this frame lasts until the sheet has ended.
    QTimer::singleShot(0, &s, [&] {
        const bool active = QTest::qWaitForWindowActive(&s);
        EXPECT_TRUE(active);
        if (active)
            steps(s);
        // A step that failed must not leave the test waiting on the sheet.
        if (s.isVisible())
            s.PressCancel();
    });
    return sheet->DoModal();
}

void OptionsTest::Click(ui::Dialog& page, int id)
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    auto* b = page.Item<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

void OptionsTest::Type(ui::Dialog& page, int id, const QString& text, bool leave)
{
    auto* e = page.Item<QLineEdit>(id);
    ASSERT_NE(e, nullptr) << id;
    e->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return e->hasFocus(); })) << id;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
    if (!leave)
        return;
    // The focus chain is a ring, so the search ends at e itself if no other control can take the
    // focus, and the wait below then fails.
    QWidget* next = e->nextInFocusChain();
    while (next != e && (!next->isEnabled() || next->focusPolicy() == Qt::NoFocus || !next->isVisible()))
        next = next->nextInFocusChain();
    next->setFocus();
    ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return !e->hasFocus(); })) << id;
}

std::string OptionsTest::Written(const std::string& name, const std::string& section) const
{
    auto s = memory->listing.find(section);
    if (s == memory->listing.end())
        return "";
    auto v = s->second.find(name);
    // An empty text that was written comes back as "s:", so "" means that nothing was written.
    return v == s->second.end() ? "" : v->second;
}

} // namespace testsupport
