/*
 * Maps command ids to menu actions, so that items can be enabled, checked and queried by id. Each
 * action's click ends in the one shared handler, which is read at click time and may therefore be
 * set after the items are added.
 */
#include "ui/MenuBar.h"

#include <QAction>
#include <QMenu>

namespace ui {

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) { setNativeMenuBar(false); }

QMenu* MenuBar::AddPopup(const QString& title) { return addMenu(title); }

QAction* MenuBar::AddItem(QMenu* menu, int id, const QString& text, bool checkable)
{
    QAction* action = menu->addAction(text);
    action->setCheckable(checkable);
    action->setData(id);
    // With a repeated id the newer action replaces the older one here; the older stays in its menu
    // and still sends the id.
    items[id] = action;
    QObject::connect(action, &QAction::triggered, this, [this, id, action] {
        // A check mark is the program's to set, not the click's.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        if (handler)
            handler(id);
    });
    return action;
}

void MenuBar::AddSeparator(QMenu* menu) { menu->addSeparator(); }

QAction* MenuBar::Item(int id) const
{
    auto it = items.find(id);
    return it != items.end() ? it->second : nullptr;
}

bool MenuBar::EnableMenuItem(int id, bool enable)
{
    QAction* a = Item(id);
    if (a == nullptr)
        return false;
    a->setEnabled(enable);
    return true;
}

bool MenuBar::IsMenuItemEnabled(int id) const
{
    QAction* a = Item(id);
    return a != nullptr && a->isEnabled();
}

bool MenuBar::CheckMenuItem(int id, bool check)
{
    QAction* a = Item(id);
    if (a == nullptr)
        return false;
    // Qt ignores setChecked on an action that is not checkable, so this has to come first.
    a->setCheckable(true);
    a->setChecked(check);
    return true;
}

bool MenuBar::IsMenuItemChecked(int id) const
{
    QAction* a = Item(id);
    return a != nullptr && a->isChecked();
}

void MenuBar::SetCommandHandler(std::function<void(int)> onCommand) { handler = std::move(onCommand); }

} // namespace ui
