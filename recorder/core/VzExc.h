#pragma once
// The program's exception, thrown and caught by value: during start-up, and
// by the run wrapper of every message-queue thread.
#include <cstdint>
#include <string>
#include <utility>

struct VzExc {
    std::int32_t type = 0;
    std::string message; // UTF-8, meant for the operator

    VzExc() = default;
    explicit VzExc(std::string text) : message(std::move(text)) {}
    VzExc(std::int32_t excType, std::string text) : type(excType), message(std::move(text)) {}
    VzExc(const VzExc&) = default;
    VzExc(VzExc&&) noexcept = default;
    VzExc& operator=(const VzExc&) = default;
    VzExc& operator=(VzExc&&) noexcept = default;
};
