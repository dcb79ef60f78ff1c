#pragma once
// The adapter list as the main window shows it: one line per input port and
// the selected line. Filled on the user-interface thread.

#include <string>
#include <vector>

class AdapterListModel {
public:
    void Clear()
    {
        lines.clear();
        selected = -1;
    }
    void AddLine(std::string text) { lines.push_back(std::move(text)); }
    // -1 selects nothing; an index outside the list is ignored.
    void Select(int index)
    {
        if (index >= -1 && index < static_cast<int>(lines.size()))
            selected = index;
    }

    const std::vector<std::string>& Lines() const { return lines; }
    int Count() const { return static_cast<int>(lines.size()); }
    int Selected() const { return selected; }

private:
    std::vector<std::string> lines;
    int selected = -1;
};
