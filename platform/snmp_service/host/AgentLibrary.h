#pragma once
// The extension agent loaded with dlopen and its entry points.
#include "snmputil/SnmpExtensionApi.h"

#include <string>
#include <vector>

class AgentLibrary {
public:
    AgentLibrary() = default;
    ~AgentLibrary();
    AgentLibrary(const AgentLibrary&) = delete;
    AgentLibrary& operator=(const AgentLibrary&) = delete;

    // Loads the library, attaches it as the service and calls Init and InitEx
    // until FALSE. False with `error` set when any step fails.
    bool Load(const std::string& path, std::string& error);
    // Detach (the agent stops its worker and unmaps), then dlclose.
    void Unload();

    // The subtrees the agent announced, copied.
    const std::vector<std::vector<UINT>>& Views() const { return views; }
    // The trap event's descriptor, or -1.
    int TrapEventFd() const { return trapFd; }

    PFNSNMPEXTENSIONQUERY query = nullptr;
    PFNSNMPEXTENSIONTRAP trap = nullptr;

private:
    void* handle = nullptr;
    bool attached = false;
    PFNTWSNMPPROCESSDETACH detach = nullptr;
    std::vector<std::vector<UINT>> views;
    int trapFd = -1;
};
