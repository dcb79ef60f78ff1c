#pragma once
// The call trace and the injected failures, shared by every operation.
#include <cstdint>
#include <string>

#include <vorez/VzResult.h>

namespace vzsim {

// An injected failure code for this call of op, or VOREZ_OK. Counts the call.
VzResult InjectedFailure(const char* op, std::int64_t serial, int port);
// Records a call (when tracing) and returns result, so calls can end with
// `return Traced(...)`. Reads are recorded only when trace of reads is on.
VzResult Traced(const char* op, std::int64_t serial, int port, VzResult result, std::string args = {});
bool TraceReadsOn();

// printf into a std::string.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace vzsim
