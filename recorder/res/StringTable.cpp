/*
 * Looks texts up by id in a sorted copy of the raw entries. The copy is built on the first call
 * and shared by the functions below, which only read it. Conflicting duplicates do not stop the
 * build of the copy; they are recorded for ResStringTableConsistent.
 */
#include "res/StringTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Every area's entries, gathered by the build (one generated file that
// includes each strings/*.inc inside the initialiser).
extern const ResStringEntry kResStringEntriesRaw[];
extern const std::size_t kResStringEntriesRawCount;

namespace {

struct SortedTable {
    std::vector<ResStringEntry> entries; // sorted, unique ids
    bool consistent = true;
    unsigned conflictingId = 0;
};

const SortedTable& Table()
{
    // Initialised once even when several threads call first. The table is never freed, so returned
    // pointers stay valid until the process ends.
    static const SortedTable* table = [] {
        auto* t = new SortedTable;
        std::vector<ResStringEntry> all(kResStringEntriesRaw, kResStringEntriesRaw + kResStringEntriesRawCount);
        // Stable, so among entries with one id the first gathered comes first and its text is
        // kept.
        std::stable_sort(all.begin(), all.end(),
                         [](const ResStringEntry& a, const ResStringEntry& b) { return a.id < b.id; });
        for (const ResStringEntry& e : all) {
            if (e.text == nullptr)
                continue;
            if (!t->entries.empty() && t->entries.back().id == e.id) {
                // Identical repeats are harmless. Only the first conflict is noted, which is the
                // lowest such id because of the sort.
                if (std::strcmp(t->entries.back().text, e.text) != 0 && t->consistent) {
                    t->consistent = false;
                    t->conflictingId = e.id;
                }
                continue;
            }
            t->entries.push_back(e);
        }
        return t;
    }();
    return *table;
}

} // namespace

const char* LoadResString(unsigned id)
{
    const auto& entries = Table().entries;
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const ResStringEntry& e, unsigned v) { return e.id < v; });
    if (it == entries.end() || it->id != id)
        return nullptr;
    return it->text;
}

std::string ResString(unsigned id)
{
    const char* text = LoadResString(id);
    return text ? std::string(text) : std::string();
}

const ResStringEntry* ResStringEntries(std::size_t& count)
{
    count = Table().entries.size();
    return Table().entries.data();
}

bool ResStringTableConsistent(unsigned* conflictingId)
{
    const SortedTable& t = Table();
    if (!t.consistent && conflictingId)
        *conflictingId = t.conflictingId;
    return t.consistent;
}
