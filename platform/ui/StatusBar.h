#pragma once
// A status bar made of panes, each identified by a numeric id; a pane's first
// text is the string-table text of its id.
#include <QStatusBar>

#include <vector>

class QHBoxLayout;
class QLabel;

namespace ui {

class StatusBar : public QStatusBar {
public:
    enum : unsigned { SBPS_NORMAL = 0x0000, SBPS_STRETCH = 0x0800 };

    explicit StatusBar(QWidget* parent = nullptr);

    // Replaces every pane by panes of these ids, in this order.
    bool SetIndicators(const std::vector<unsigned>& ids);
    int GetCount() const { return int(panes.size()); }
    unsigned GetItemID(int index) const;
    // -1 when no pane has the id.
    int CommandToIndex(unsigned id) const;
    void SetPaneInfo(int index, unsigned id, unsigned style, int width);
    bool GetPaneInfo(int index, unsigned& id, unsigned& style, int& width) const;
    bool SetPaneText(int index, const QString& text, bool update = true);
    QString GetPaneText(int index) const;

private:
    struct Pane {
        unsigned id;
        unsigned style;
        int width;
        QLabel* label;
    };
    void ApplyPane(const Pane& pane);

    QWidget* row = nullptr;
    QHBoxLayout* rowLayout = nullptr;
    std::vector<Pane> panes;
};

} // namespace ui
