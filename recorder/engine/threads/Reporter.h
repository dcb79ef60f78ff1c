#pragma once
// Where a part of the engine sends its messages: the program's ReportMessage,
// unless a test hands the part a function of its own at construction.
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/threads/ReportMessage.h"

class Reporter {
public:
    using Fn = std::function<void(LogLevel level, std::string_view text, bool toStatusBar, bool toLog)>;

    Reporter() = default;
    // Any function of that form, a lambda included.
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, Reporter> && std::is_constructible_v<Fn, F>) Reporter(F&& function)
        : fn(std::forward<F>(function))
    {
    }

    void operator()(LogLevel level, std::string_view text, bool toStatusBar, bool toLog) const
    {
        if (fn)
            fn(level, text, toStatusBar, toLog);
        else
            ReportMessage(level, text, toStatusBar, toLog);
    }
    void Info(std::string_view text, bool toStatusBar, bool toLog) const
    {
        (*this)(LOG_INFO, text, toStatusBar, toLog);
    }
    void Warning(std::string_view text, bool toStatusBar) const { (*this)(LOG_WARN, text, toStatusBar, true); }
    void Alarm(std::string_view text, bool toStatusBar, bool toLog) const
    {
        (*this)(LOG_ALARM, text, toStatusBar, toLog);
    }

private:
    Fn fn;
};
