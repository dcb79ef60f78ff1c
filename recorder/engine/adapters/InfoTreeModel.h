#pragma once
// A tree of text lines for the adapter information window. Every node has a
// key chosen by whoever inserts it; a key keeps its numeric id across Clear
// and rebuild, so a view can keep its place when the tree is built again.
// Used on the user-interface thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class InfoTreeModel {
public:
    static constexpr int kNoItem = 0;

    // Removes every node (the ids of the keys are kept).
    void Clear();
    // Inserts a node as the last child of parent (kNoItem: a top-level node)
    // and returns its id; kNoItem when the parent does not exist or the key
    // is in the tree already.
    int InsertLast(int parent, const std::string& key, const std::string& text);
    // False when no node has that id.
    bool SetText(int id, const std::string& text);
    bool Expand(int id);

    bool Contains(int id) const { return nodes.count(id) != 0; }
    std::string Text(int id) const;
    bool IsExpanded(int id) const;
    int Parent(int id) const;
    std::vector<int> Children(int parent) const; // kNoItem: the top-level nodes
    // The id a key has or had; kNoItem when it was never inserted.
    int IdOf(const std::string& key) const;
    // Every text depth-first, children indented by two spaces per level.
    std::vector<std::string> Lines() const;
    // Grows with every change, so a view can tell whether to redraw.
    std::uint64_t Revision() const { return revision; }

private:
    struct Node {
        int parent = kNoItem;
        std::string key;
        std::string text;
        bool expanded = false;
        std::vector<int> children;
    };
    void AppendLines(int id, int depth, std::vector<std::string>& out) const;

    std::map<int, Node> nodes;
    std::vector<int> topLevel;
    std::map<std::string, int> ids;
    int nextId = 1;
    std::uint64_t revision = 0;
};
