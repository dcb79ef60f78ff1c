/*
 * Looks texts up through one installed provider; without a provider every id counts as absent.
 */
#include "ui/StringTable.h"

#include <mutex>

namespace ui {

namespace {

std::mutex& ProviderLock()
{
    static std::mutex m;
    return m;
}

StringProvider& Provider()
{
    static StringProvider p;
    return p;
}

const char* Lookup(unsigned id)
{
    // Held while the provider runs, so the provider must not call back into these functions: the
    // mutex is not recursive.
    std::lock_guard lock(ProviderLock());
    return Provider() ? Provider()(id) : nullptr;
}

} // namespace

void SetStringProvider(StringProvider provider)
{
    std::lock_guard lock(ProviderLock());
    Provider() = std::move(provider);
}

bool HasString(unsigned id) { return Lookup(id) != nullptr; }

QString LoadString(unsigned id)
{
    const char* text = Lookup(id);
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

} // namespace ui
