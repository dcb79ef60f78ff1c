#pragma once
// What the adapter manager keeps of the information tree between a build and
// the refreshes that follow: the root item and one item per changing line,
// by the line's name. A build forgets every item first, so a refresh never
// writes into an item of an earlier build.

#include <map>
#include <string>

struct AdapterInfoTree {
    int root = 0;
    std::map<std::string, int> items;

    void Forget()
    {
        root = 0;
        items.clear();
    }
    int Item(const std::string& line) const
    {
        auto it = items.find(line);
        return it == items.end() ? 0 : it->second;
    }
};
