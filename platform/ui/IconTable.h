#pragma once
// Icons loaded by numeric resource id.
#include <QIcon>

#include <functional>

namespace ui {

using IconProvider = std::function<QIcon(int id)>;

// Installs the provider asked for ids that were not registered one by one.
void SetIconProvider(IconProvider provider);
void RegisterIcon(int id, const QIcon& icon);
// The icon of id; a null icon when none is known.
QIcon LoadIcon(int id);

} // namespace ui
