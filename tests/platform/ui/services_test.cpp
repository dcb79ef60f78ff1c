// test-label: threads
// The replaceable window services and the rules in front of them: which
// links may be opened, filter strings, and boxes asked for by other threads.
#include "support/QtTestApp.h"
#include "ui/ColorRef.h"
#include "ui/Dialog.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using testsupport::WaitHandlingEvents;

namespace {

// Checks the ui functions for message boxes, links, file dialogs and window flashing by putting a
// recording fake behind them. A test calls the ui function, the fake stores the arguments and
// gives a fixed answer, and the test compares what arrived with what came back. The fixture
// installs a new fake for each test and takes it out afterwards. Filters, colours and string
// lookups are checked by their return values alone.
struct FakeServices : ui::Services {
    struct Box {
        QString text, caption;
        unsigned type;
        bool onUiThread;
    };
    std::vector<Box> boxes;
    QStringList opened;
    int answer = ui::IDOK;

    int MessageBox(QWidget*, const QString& text, const QString& caption, unsigned type) override
    {
        boxes.push_back({text, caption, type, QThread::currentThread() == qApp->thread()});
        return answer;
    }
    bool OpenUrl(const QString& target) override
    {
        opened << target;
        return true;
    }
    void FlashWindow(QWidget* window, int count) override { flashes.push_back({window, count}); }
    QStringList FileDialog(const ui::FileDialogRequest& r) override
    {
        requests.push_back(r);
        return {QStringLiteral("/tmp/x.xml")};
    }
    std::vector<std::pair<QWidget*, int>> flashes;
    std::vector<ui::FileDialogRequest> requests;
};

// The base class builds the application first, then the fake is constructed, and only then does
// the constructor body hand out its address.
class ServicesTest : public testsupport::QtTest {
protected:
    ServicesTest() { ui::SetServices(&fake); }
    // The body runs before the members are destroyed, so the services stop pointing at the fake
    // while it still exists.
    ~ServicesTest() override { ui::SetServices(nullptr); }
    FakeServices fake;
};

TEST_F(ServicesTest, OnlyWebAndMailAddressesAreOpened)
{
    struct Case {
        const char* target;
        bool opens;
    };
    // The scheme decides, in any letter case and with blanks around the target ignored. A scheme
    // with nothing behind it is refused, and so is a host name without one.
    for (const Case& c :
         {Case{"http://www.vereze.com", true}, Case{"https://vereze.com/support?x=1", true},
          Case{"  https://vereze.com  ", true}, Case{"mailto:support@vereze.com", true},
          Case{"HTTP://VEREZE.COM", true}, Case{"file:///etc/passwd", false}, Case{"/usr/bin/xterm", false},
          Case{"javascript:alert(1)", false}, Case{"ftp://host/file", false}, Case{"www.vereze.com", false},
          Case{"http://", false}, Case{"mailto:", false}, Case{"rm -rf ~", false}, Case{"", false}}) {
        // Emptied for each row, so the size below counts this row only: a refused target must not
        // reach OpenUrl at all.
        fake.opened.clear();
        EXPECT_EQ(ui::OpenLink(QString::fromLatin1(c.target)), c.opens) << c.target;
        EXPECT_EQ(fake.opened.size(), c.opens ? 1 : 0) << c.target;
    }
}

TEST_F(ServicesTest, FilterStringsBecomeQtFilters)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The input is label|patterns pairs. ";" between patterns becomes a space, pairs are joined by
    // ";;", and "*.*" turns into "*", which also matches names without a dot. A label that already
    // ends in its pattern does not get it twice.
    for (const Case& c : {
             Case{"XML Files (*.xml)|*.xml||", "XML Files (*.xml)"},
             Case{"Transport Stream|*.ts;*.l3|All Files (*.*)|*.*||", "Transport Stream (*.ts *.l3);;All Files (*)"},
             Case{"*.*", "All Files (*)"},
             Case{"", ""},
         }) {
        EXPECT_EQ(ui::ConvertFileFilter(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(ServicesTest, BoxesTakeTheApplicationNameAsDefaultCaption)
{
    // Differs from the fake's default IDOK, so the result below shows that the service's answer is
    // passed on.
    fake.answer = ui::IDCANCEL;
    EXPECT_EQ(ui::MessageBox(QStringLiteral("Start Time is old. No Schedule added!"), QStringLiteral("Error"),
                             ui::MB_OKCANCEL | ui::MB_ICONERROR),
              ui::IDCANCEL);
    ui::MessageBox(QStringLiteral("Not a correct expression!"));
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(fake.boxes[0].type, unsigned(ui::MB_OKCANCEL | ui::MB_ICONERROR));
    // The second call gave no caption; the name set by EnsureApp fills in.
    EXPECT_EQ(fake.boxes[1].caption, QStringLiteral("KELVRA"));
}

TEST_F(ServicesTest, ABoxAskedForByAnotherThreadIsShownOnTheUiThreadWithoutWaiting)
{
    std::atomic<int> answer{-1};
    std::thread worker(
        [&] { answer = ui::MessageBox(QStringLiteral("Failed to write to disk"), QString(), ui::MB_ICONERROR); });
    worker.join(); // returned without any box having been shown
    // IDOK is also what the fake would answer, but boxes is still empty, so this one was given
    // without asking it.
    EXPECT_EQ(answer.load(), ui::IDOK);
    EXPECT_TRUE(fake.boxes.empty());
    // The box was only queued; it appears once this thread runs its event loop.
    ASSERT_TRUE(WaitHandlingEvents([&] { return fake.boxes.size() == 1; }));
    EXPECT_TRUE(fake.boxes[0].onUiThread);
    EXPECT_EQ(fake.boxes[0].text, QStringLiteral("Failed to write to disk"));
}

TEST_F(ServicesTest, FlashingAndFileDialogsGoThroughTheServices)
{
    ui::Dialog dlg;
    dlg.FlashWindow(2);
    ASSERT_EQ(fake.flashes.size(), 1u);
    EXPECT_EQ(fake.flashes[0].first, &dlg);
    EXPECT_EQ(fake.flashes[0].second, 2);

    ui::FileDialogRequest r;
    r.save = true;
    r.filter = QStringLiteral("XML Files (*.xml)|*.xml||");
    r.overwritePrompt = true;
    EXPECT_EQ(ui::FileDialog(r), QStringList{QStringLiteral("/tmp/x.xml")});
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_TRUE(fake.requests[0].save);
    EXPECT_TRUE(fake.requests[0].overwritePrompt);
}

TEST_F(ServicesTest, ColoursConvertBetweenBgrValuesAndQt)
{
    struct Case {
        ui::COLORREF ref;
        QColor colour;
    };
    // Red is the lowest byte and blue the highest: 0xFFF5E6 splits into blue 0xFF = 255, green
    // 0xF5 = 245 and red 0xE6 = 230, and plain 255 is pure red.
    for (const Case& c : {Case{0xFFF5E6, QColor(230, 245, 255)}, Case{0x3C0000, QColor(0, 0, 60)},
                          Case{0xE6FFFF, QColor(255, 255, 230)}, Case{255, QColor(255, 0, 0)},
                          Case{0xFF0000, QColor(0, 0, 255)}, Case{0x604000, QColor(0, 64, 96)}}) {
        EXPECT_EQ(ui::FromColorRef(c.ref), c.colour) << std::hex << c.ref;
        EXPECT_EQ(ui::ToColorRef(c.colour), c.ref) << std::hex << c.ref;
    }
    EXPECT_EQ(ui::RGB(0x12, 0x34, 0x56), 0x563412u);
}

TEST_F(ServicesTest, StringsComeFromTheInstalledProvider)
{
    ui::SetStringProvider([](unsigned id) -> const char* { return id == 72 ? "Ready" : nullptr; });
    EXPECT_EQ(ui::LoadString(72), QStringLiteral("Ready"));
    EXPECT_TRUE(ui::HasString(72));
    EXPECT_EQ(ui::LoadString(73), QString());
    ui::SetStringProvider(nullptr);
    // The same id gave "Ready" above; without a provider it gives an empty string.
    EXPECT_EQ(ui::LoadString(72), QString());
}

} // namespace
