#pragma once
// The program's string table: texts loaded by numeric id. The entries come
// from strings/*.inc, one file per area.
#include <cstddef>
#include <string>

struct ResStringEntry {
    unsigned id;
    const char* text; // UTF-8
};

// The text with this id, or nullptr when the table has none.
const char* LoadResString(unsigned id);

// The text with this id, or an empty string when the table has none.
std::string ResString(unsigned id);

// Every entry, sorted by id, one per id (for tests and tools).
const ResStringEntry* ResStringEntries(std::size_t& count);

// False when two entries share an id with different texts; the first such
// id is stored in *conflictingId when given.
bool ResStringTableConsistent(unsigned* conflictingId = nullptr);
