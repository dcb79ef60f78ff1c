// Each page drawn to a PNG beside the binaries (options-pages/), for a look
// by eye; here only that every control lies inside its page and none
// overlaps another of the same kind.
#include "dialogs/options/OptionDiskMonPage.h"
#include "support/OptionsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {

using namespace testsupport;
using OptionsPicturesTest = OptionsTest;

// Between the pages' frame and the buttons below it, at least.
constexpr int kButtonGap = 6;

QString PictureDir()
{
    const QString dir = QStringLiteral(KELVRA_BUILD_DIR "/options-pages");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

TEST_F(OptionsPicturesTest, EveryPageIsDrawnWithItsControlsInsideAndApart)
{
    Run([&](ui::PropertySheet& s) {
        const QString dir = PictureDir();
        for (int i = 0; i < s.GetPageCount(); ++i) {
            ASSERT_TRUE(s.SetActivePage(i));
            ui::PropertyPage* page = s.GetPage(i);
            SCOPED_TRACE(page->Title().toStdString());
            std::vector<QRect> boxes;
            for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                EXPECT_TRUE(page->rect().contains(w->geometry())) << w->metaObject()->className();
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))
                    boxes.push_back(w->geometry());
                // A text wider than its control would be cut.
                if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                    EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
                }
                if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && !l->text().isEmpty()) {
                    if (l->wordWrap())
                        EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
                    else
                        EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
                }
            }
            for (size_t a = 0; a < boxes.size(); ++a)
                for (size_t b = a + 1; b < boxes.size(); ++b)
                    EXPECT_FALSE(boxes[a].intersects(boxes[b]));
            const QString name = QStringLiteral("%1/page-%2.png").arg(dir).arg(i + 1);
            EXPECT_TRUE(s.grab().save(name, "PNG")) << name.toStdString();
        }
        // OK and Cancel stand below the pages, apart from their frame.
        const auto* tabs = s.findChild<QTabWidget*>();
        const auto* buttons = s.findChild<QDialogButtonBox*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_NE(buttons, nullptr);
        for (const QAbstractButton* b : buttons->buttons()) {
            const QRect button(b->mapTo(&s, QPoint(0, 0)), b->size());
            EXPECT_GE(button.top() - tabs->geometry().bottom(), kButtonGap) << b->text().toStdString();
        }
        // A refused level is shown in the house's red until corrected.
        ASSERT_TRUE(s.SetActivePage(1));
        Type(*s.GetPage(1), COptionDiskMonPropertyPage::IDC_WARN, QStringLiteral("2500"), true);
        EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/page-2-refused.png"), "PNG"));
        s.PressCancel();
    });
}

} // namespace
