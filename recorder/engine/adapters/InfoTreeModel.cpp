/*
 * Stores the tree as a map from id to node, with the order of siblings held in id lists: one in
 * each parent, and topLevel for the roots. Clear empties nodes and topLevel but not ids, which is
 * how a rebuilt tree gives a key its former number. Queries for an id that is not in the tree
 * return an empty or kNoItem value.
 */
#include "engine/adapters/InfoTreeModel.h"

void InfoTreeModel::Clear()
{
    nodes.clear();
    topLevel.clear();
    ++revision;
}

int InfoTreeModel::InsertLast(int parent, const std::string& key, const std::string& text)
{
    if (parent != kNoItem && !Contains(parent))
        return kNoItem;
    auto found = ids.find(key);
    int id;
    // With "a" as 1 and "b" as 2, inserting "b" first after a Clear gives 2 again, and a new key
    // gets 3.
    if (found != ids.end()) {
        id = found->second;
        if (Contains(id))
            return kNoItem;
    } else {
        id = nextId++;
        ids.emplace(key, id);
    }
    Node node;
    node.parent = parent;
    node.key = key;
    node.text = text;
    nodes.emplace(id, std::move(node));
    if (parent == kNoItem)
        topLevel.push_back(id);
    else
        nodes[parent].children.push_back(id);
    ++revision;
    return id;
}

bool InfoTreeModel::SetText(int id, const std::string& text)
{
    auto it = nodes.find(id);
    if (it == nodes.end())
        return false;
    // An unchanged text leaves revision alone, which spares the view a redraw.
    if (it->second.text != text) {
        it->second.text = text;
        ++revision;
    }
    return true;
}

bool InfoTreeModel::Expand(int id)
{
    auto it = nodes.find(id);
    if (it == nodes.end())
        return false;
    if (!it->second.expanded) {
        it->second.expanded = true;
        ++revision;
    }
    return true;
}

std::string InfoTreeModel::Text(int id) const
{
    auto it = nodes.find(id);
    return it == nodes.end() ? std::string() : it->second.text;
}

bool InfoTreeModel::IsExpanded(int id) const
{
    auto it = nodes.find(id);
    return it != nodes.end() && it->second.expanded;
}

int InfoTreeModel::Parent(int id) const
{
    auto it = nodes.find(id);
    return it == nodes.end() ? kNoItem : it->second.parent;
}

std::vector<int> InfoTreeModel::Children(int parent) const
{
    if (parent == kNoItem)
        return topLevel;
    auto it = nodes.find(parent);
    return it == nodes.end() ? std::vector<int>() : it->second.children;
}

int InfoTreeModel::IdOf(const std::string& key) const
{
    auto it = ids.find(key);
    return it == ids.end() ? kNoItem : it->second;
}

void InfoTreeModel::AppendLines(int id, int depth, std::vector<std::string>& out) const
{
    // at() would throw on an unknown id, but the lists hold only inserted ids, and Clear empties
    // them together with nodes.
    const Node& node = nodes.at(id);
    out.push_back(std::string(2 * depth, ' ') + node.text);
    for (int child : node.children)
        AppendLines(child, depth + 1, out);
}

std::vector<std::string> InfoTreeModel::Lines() const
{
    std::vector<std::string> out;
    for (int id : topLevel)
        AppendLines(id, 0, out);
    return out;
}
