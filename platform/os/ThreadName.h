#pragma once
// Thread names for debuggers and tools (ps, top, gdb). Linux keeps at most
// 15 characters, so longer names are cut rather than refused.
#include <pthread.h>
#include <string>
#include <string_view>

namespace os {

inline constexpr std::size_t kMaxThreadNameLength = 15;

// The name as the kernel will keep it: at most 15 bytes, never cutting a
// UTF-8 sequence in two.
std::string ShortThreadName(std::string_view name);

// Names the given thread; false when the system refused.
bool SetThreadName(pthread_t thread, std::string_view name);
bool SetCurrentThreadName(std::string_view name);

// The thread's current name (empty when it cannot be read).
std::string GetThreadName(pthread_t thread);

} // namespace os
