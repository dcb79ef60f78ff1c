#pragma once
// The simulated devices' calls as text, for checks of what the window asked.
#include <vorez/VzSim.h>

#include <string>

namespace testsupport {

// "op(args) " of each traced call whose name begins with prefix, in order.
inline std::string TracedCalls(const std::string& prefix)
{
    std::string all;
    for (const vzsim::TraceEntry& e : vzsim::Trace())
        if (e.op.rfind(prefix, 0) == 0)
            all += e.op + "(" + e.args + ") ";
    return all;
}

} // namespace testsupport
