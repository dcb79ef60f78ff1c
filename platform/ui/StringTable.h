#pragma once
// Texts loaded by numeric id. The table itself belongs to the program; this
// layer only asks a provider for it.
#include <QString>

#include <functional>

namespace ui {

using StringProvider = std::function<const char*(unsigned id)>;

// Installs the provider (UTF-8 texts, nullptr when absent).
void SetStringProvider(StringProvider provider);
bool HasString(unsigned id);
// The text of id; empty when absent.
QString LoadString(unsigned id);

} // namespace ui
