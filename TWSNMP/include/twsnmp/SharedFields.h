#pragma once
// Single fields of the shared header, read and written as atomics: another
// process may change them at any time.
#include <atomic>
#include <cstdint>

namespace Shared {

template <typename T>
T Load(const T& field)
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <typename T>
void Store(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

} // namespace Shared
