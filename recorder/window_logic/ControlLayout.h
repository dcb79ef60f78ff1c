#pragma once
// What the window does to one of its controls, by control id: the plain
// description a Qt-free decision hands to the window. Properties not set are
// left as they are.
#include "window_logic/RfLevelView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ControlLayout {
    std::optional<bool> visible;
    std::optional<bool> enabled;
    std::optional<bool> readOnly;
    std::optional<bool> digitsOnly;
    std::optional<bool> checked;
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> items; // a combo emptied and filled
    std::optional<int> selected;                   // -1: nothing selected
    std::optional<std::uint32_t> background;
    std::optional<RfLevelRange> range;
};
