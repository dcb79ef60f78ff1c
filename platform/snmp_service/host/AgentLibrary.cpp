/*
 * Loads the agent library, resolves its entry points and takes it through attach and
 * initialisation, collecting the subtrees it announces. Load returns false at the first failing
 * stage and leaves cleaning up to Unload, which the destructor also calls. The attached flag
 * records how far Load came, so that detach runs only after a successful attach.
 */
#include "AgentLibrary.h"

#include <dlfcn.h>

namespace {
// The agent serves only when it finds itself inside the SNMP service, which
// it tells by the name of its host.
constexpr const char* kServiceImage = "snmp";
constexpr int kMaxViews = 64;
} // namespace

AgentLibrary::~AgentLibrary() { Unload(); }

bool AgentLibrary::Load(const std::string& path, std::string& error)
{
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        error = e ? e : "dlopen failed";
        return false;
    }
    // All six names are looked up before the check below, so with several missing, error names the
    // last of them.
    auto sym = [&](const char* name) {
        void* p = dlsym(handle, name);
        if (!p)
            error = std::string("missing entry point ") + name;
        return p;
    };
    auto attach = reinterpret_cast<PFNTWSNMPPROCESSATTACH>(sym("TwsnmpProcessAttach"));
    detach = reinterpret_cast<PFNTWSNMPPROCESSDETACH>(sym("TwsnmpProcessDetach"));
    auto init = reinterpret_cast<PFNSNMPEXTENSIONINIT>(sym("SnmpExtensionInit"));
    auto initEx = reinterpret_cast<PFNSNMPEXTENSIONINITEX>(sym("SnmpExtensionInitEx"));
    query = reinterpret_cast<PFNSNMPEXTENSIONQUERY>(sym("SnmpExtensionQuery"));
    trap = reinterpret_cast<PFNSNMPEXTENSIONTRAP>(sym("SnmpExtensionTrap"));
    if (!attach || !detach || !init || !initEx || !query || !trap)
        return false;

    if (!attach(kServiceImage)) {
        error = "the agent refused to load (see its message above)";
        return false;
    }
    attached = true;

    HANDLE event = nullptr;
    AsnObjectIdentifier view{};
    if (!init(0, &event, &view)) {
        error = "SnmpExtensionInit failed";
        return false;
    }
    // Only the descriptor number is kept; the event is not closed here.
    if (event)
        trapFd = static_cast<SnmpEventObject*>(event)->fd;
    auto keep = [&](const AsnObjectIdentifier& v) {
        // The ids are copied into a vector, so the views do not depend on the agent's memory.
        // Empty identifiers are skipped.
        if (v.idLength > 0 && v.ids)
            views.emplace_back(v.ids, v.ids + v.idLength);
    };
    keep(view);
    // The bound ends the loop even if the agent never returns FALSE.
    for (int i = 0; i < kMaxViews; ++i) {
        AsnObjectIdentifier next{};
        if (!initEx(&next))
            break;
        keep(next);
    }
    return true;
}

void AgentLibrary::Unload()
{
    // Detach is code inside the library, so it must run before dlclose.
    if (attached && detach)
        detach();
    attached = false;
    if (handle)
        dlclose(handle);
    handle = nullptr;
    // These point into the library, which may be unmapped by now.
    query = nullptr;
    trap = nullptr;
    trapFd = -1;
    views.clear();
}
