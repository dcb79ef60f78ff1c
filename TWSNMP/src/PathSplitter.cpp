/*
 * Normalises a path and then cuts it into parts. Clean works on the components between separators
 * and joins the kept ones with "/". The constructor shortens that result and takes the drive from
 * its front, the directory up to the last separator, and the title and extension from the rest.
 * Each step works on what the one before it left over, so their order matters.
 */
#include "PathSplitter.h"

#include <vector>

namespace {
constexpr std::size_t kMaxComponents = 50;
constexpr std::size_t kMaxPath = 259;

bool IsSep(char c) { return c == '/' || c == '\\'; }

std::string Clean(std::string_view p)
{
    std::vector<std::string> components;
    std::string cur;
    for (char c : p) {
        if (IsSep(c)) {
            components.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    components.push_back(cur);
    // With more than 50 components the text comes back untouched, backslashes and dots included,
    // so the constructor still looks for both separators.
    if (components.size() > kMaxComponents)
        return std::string(p);

    const bool leadingSep = !p.empty() && IsSep(p.front());
    const bool trailingSep = p.size() > 1 && IsSep(p.back());
    std::vector<std::string> kept;
    for (const std::string& c : components) {
        if (c.empty() || c == ".")
            continue;
        // A ".." with nothing before it to remove is kept: "a/../../b" becomes "../b".
        if (c == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    std::string out = leadingSep ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out += '/';
        out += kept[i];
    }
    if (trailingSep && !kept.empty())
        out += '/';
    return out;
}
} // namespace

PathSplitter::PathSplitter(std::string_view fullPath)
{
    path = Clean(fullPath);
    // Cut before the split, so the parts always agree with GetPath; an overlong path can lose its
    // extension here.
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);

    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = std::string(rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    const std::size_t lastSep = rest.find_last_of("/\\");
    std::string_view name = rest;
    if (lastSep != std::string_view::npos) {
        dir = std::string(rest.substr(0, lastSep + 1));
        name = rest.substr(lastSep + 1);
    }
    // The last dot decides and stays with the extension: "a.tar.gz" gives "a.tar" and ".gz", while
    // ".profile" gives an empty title.
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        title = std::string(name);
    } else {
        title = std::string(name.substr(0, dot));
        ext = std::string(name.substr(dot));
    }
}

bool IsSnmpServiceHost(std::string_view executablePath) { return PathSplitter(executablePath).GetTitle() == "snmp"; }
