#pragma once
// A menu bar whose items are found by command id; choosing an item routes
// its id to the window's command handling, like a button of the same id.
#include <QMenuBar>

#include <functional>
#include <map>

class QAction;
class QMenu;

namespace ui {

class MenuBar : public QMenuBar {
public:
    explicit MenuBar(QWidget* parent = nullptr);

    QMenu* AddPopup(const QString& title);
    QAction* AddItem(QMenu* menu, int id, const QString& text, bool checkable = false);
    void AddSeparator(QMenu* menu);

    QAction* Item(int id) const;
    bool EnableMenuItem(int id, bool enable);
    bool IsMenuItemEnabled(int id) const;
    bool CheckMenuItem(int id, bool check);
    bool IsMenuItemChecked(int id) const;

    // Receives the id of every chosen item.
    void SetCommandHandler(std::function<void(int id)> onCommand);

private:
    std::map<int, QAction*> items;
    std::function<void(int)> handler;
};

} // namespace ui
