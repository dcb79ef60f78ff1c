/*
 * Sends debug text to one process-wide destination: the installed sink or, with none, standard
 * error. The same lock is held while the sink is chosen, called or replaced, so texts do not
 * interleave, and a sink must not call back into these functions, as the mutex is not recursive.
 */
#include "os/DebugOutput.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace os {
namespace {

std::mutex& SinkLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

DebugSink& Sink()
{
    static DebugSink* sink = new DebugSink;
    return *sink;
}

void WriteStderr(std::string_view text)
{
    const char* p = text.data();
    size_t left = text.size();
    // write() may take only part of the text; the loop goes on with the rest.
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0)
            return; // nothing sensible to do when stderr is gone
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

void DebugOutput(std::string_view text)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    if (Sink())
        Sink()(text);
    else
        WriteStderr(text);
}

void DebugPrintf(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the length the whole text needs: for 5000, only the 4095 characters before
    // the terminator are passed on.
    const size_t len = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1;
    DebugOutput(std::string_view(buffer, len));
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard<std::mutex> guard(SinkLock());
    DebugSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace os
