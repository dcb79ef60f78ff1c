/*
 * Caches icons by id and asks the installed provider for those not yet cached.
 */
#include "ui/IconTable.h"

#include <map>

namespace ui {

namespace {

// Icons are made and used on the user-interface thread only.
struct Table {
    IconProvider provider;
    std::map<int, QIcon> icons;
};

Table& TheTable()
{
    static Table t;
    return t;
}

} // namespace

// Icons already cached stay as they are when the provider is replaced.
void SetIconProvider(IconProvider provider) { TheTable().provider = std::move(provider); }

void RegisterIcon(int id, const QIcon& icon) { TheTable().icons[id] = icon; }

QIcon LoadIcon(int id)
{
    Table& t = TheTable();
    auto it = t.icons.find(id);
    if (it != t.icons.end())
        return it->second;
    if (!t.provider)
        return QIcon();
    QIcon icon = t.provider(id);
    // A null icon is not cached, so the next LoadIcon asks the provider again.
    if (!icon.isNull())
        t.icons[id] = icon;
    return icon;
}

} // namespace ui
