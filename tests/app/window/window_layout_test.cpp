// The window's look on every port of the built-in set, one picture each in
// build/pictures: no visible control overlaps another or lies outside the
// window, every port shows its own labels, the "Mod:" label stands beside its
// list, the adapter list keeps its width, and the window shrinks back when a
// port with fewer controls follows one with many.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "engine/adapters/AdapterManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

std::string PortKeyAt(int line)
{
    VzHwFuncDesc d{};
    return AdapterManager::GetInstance().GetInputPort(line, d) ? AdapterManager::PortKey(d) : std::string();
}

// The rectangle of a control in the window's coordinates.
QRect InWindow(const QWidget& w) { return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size()); }

std::string Name(const QWidget& w)
{
    const auto* text = qobject_cast<const QLabel*>(&w);
    const auto* button = qobject_cast<const QAbstractButton*>(&w);
    const QString shown = text != nullptr ? text->text() : button != nullptr ? button->text() : QString();
    return std::string(w.metaObject()->className()) + " " + std::to_string(ui::GetDlgCtrlID(&w)) + " \"" +
           shown.toStdString() + "\"";
}

} // namespace

class WindowLayoutTest : public WindowFixture {
protected:
    bool Select(int line)
    {
        dlg->ComboSetCurSel(IDC_ADAPTER, line);
        const bool changed = dlg->ChangeAdapter(line);
        // The window fits itself once its layouts have taken in the change:
        // wait until it is the size they give, asked afresh, innermost first.
        // The status bar closes the window at its bottom once the contents
        // have been laid out in the new size.
        EXPECT_TRUE(Until([&] {
            // Panes made anew for the port are shown in a later pass.
            for (const QLabel* pane : Inside().statusBar->findChildren<QLabel*>())
                if (pane->isHidden())
                    return false;
            return dlg->size() == NeededSize() && InWindow(*Inside().statusBar).bottom() == dlg->height() - 1;
        })) << dlg->size().height();
        return changed;
    }

    QSize NeededSize() const
    {
        std::vector<std::pair<int, QLayout*>> layouts;
        for (QWidget* w : dlg->findChildren<QWidget*>()) {
            int depth = 0;
            for (QWidget* p = w; p != dlg.get(); p = p->parentWidget())
                ++depth;
            if (w->layout() != nullptr)
                layouts.emplace_back(depth, w->layout());
        }
        std::sort(layouts.begin(), layouts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, layout] : layouts)
            layout->activate();
        dlg->layout()->activate();
        return dlg->minimumSize();
    }

    // The controls the operator sees: every visible control with an id but
    // the group boxes, which hold the others.
    std::vector<QWidget*> VisibleControls() const
    {
        std::vector<QWidget*> shown;
        for (QWidget* w : dlg->findChildren<QWidget*>())
            if (ui::GetDlgCtrlID(w) > 0 && w->isVisibleTo(dlg.get()) && qobject_cast<QGroupBox*>(w) == nullptr)
                shown.push_back(w);
        return shown;
    }

    void ExpectNothingOverlapsOrLiesOutside(const std::string& port) const
    {
        const std::vector<QWidget*> shown = VisibleControls();
        for (QWidget* w : shown) {
            EXPECT_TRUE(dlg->rect().contains(InWindow(*w))) << port << ": " << Name(*w);
            for (QWidget* v : shown) {
                if (v != w && !w->isAncestorOf(v) && !v->isAncestorOf(w)) {
                    EXPECT_FALSE(InWindow(*w).intersects(InWindow(*v)))
                        << port << ": " << Name(*w) << " and " << Name(*v);
                }
            }
        }
    }
};

TEST_F(WindowLayoutTest, EveryPortLooksRightAndTheWindowShrinksBack)
{
    const QString folder = QStringLiteral(KELVRA_BUILD_DIR "/pictures");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int ports = dlg->ComboGetCount(IDC_ADAPTER);
    ASSERT_GT(ports, 10);
    std::vector<QSize> sizes(static_cast<std::size_t>(ports));
    std::vector<int> adapterWidths;
    // Each port twice, the second round after all the others: a port looks
    // and measures the same whatever came before it.
    for (int round = 0; round < 2; ++round) {
        for (int line = 0; line < ports; ++line) {
            const std::string port = PortKeyAt(line);
            SCOPED_TRACE(port);
            ASSERT_TRUE(Select(line));
            if (round == 0) {
                sizes[size_t(line)] = dlg->size();
                EXPECT_TRUE(dlg->grab().save(folder + QStringLiteral("/window_") + QString::fromStdString(port) +
                                             QStringLiteral(".png")));
                ExpectNothingOverlapsOrLiesOutside(port);
            } else {
                EXPECT_EQ(dlg->size(), sizes[size_t(line)]);
            }
            adapterWidths.push_back(Inside().controls.adapterCombo->width());
            if (dlg->IsWindowVisible(IDC_IP_LABEL) && dlg->IsWindowVisible(IDC_MODULATION)) {
                const QRect label = InWindow(*dlg->GetDlgItem(IDC_IP_LABEL));
                const QRect list = InWindow(*dlg->GetDlgItem(IDC_MODULATION));
                EXPECT_LE(list.left() - label.right(), 30) << "the list stands apart from its label";
            }
            // The packet size field is labelled as this port's data.
            if (dlg->IsWindowVisible(IDC_PACKET_SIZE_LABEL)) {
                const bool sdi = dlg->IsWindowVisible(IDC_SDI_CHECK) && dlg->IsDlgButtonChecked(IDC_SDI_CHECK) != 0;
                EXPECT_EQ(dlg->GetDlgItemText(IDC_PACKET_SIZE_LABEL),
                          sdi ? QStringLiteral("Format:") : QStringLiteral("Packet Size:"));
                EXPECT_EQ(dlg->GetDlgItemText(IDC_PACKET_SIZE_UNIT), sdi ? QString() : QStringLiteral("Byte"));
            }
        }
    }
    for (int w : adapterWidths)
        EXPECT_EQ(w, adapterWidths.front());
}
