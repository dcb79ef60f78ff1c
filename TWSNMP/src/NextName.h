#pragma once
// The order a GETNEXT follows below one enterprise: the connected instances
// in the order of their application id and instance number, each one's
// variables in the order its recorder answers them; past the last instance
// the subtree ends, so that the service goes on to the next one.
//
// A recorder answers a GETNEXT of the names it knows (its variables, the
// groups above them, names below a variable); one it does not know it
// answers noSuchName. The next name after such a one, and after every name
// below a prefix, is found from its siblings: the next sibling itself (a
// GET), the first name after it (a GETNEXT), else the same one level up.
// That holds for a recorder whose groups and tables have no gaps, and for
// one that answers a GETNEXT of any name.
#include "twsnmp/SnmpProtocol.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace NextName {

// Sub-identifiers below the enterprise: application id, instance, path.
using Name = std::vector<std::uint32_t>;
// Ends a name that went on past what a record carries (a sub-identifier
// above 255, or more than 29 of them): it comes after every name that
// begins with the sub-identifiers before it.
constexpr std::uint32_t kBeyond = 256;

struct Instance {
    std::uint8_t id;
    std::uint8_t instance;
};

enum class Sent { Answered, NoSession, NoAnswer };
// Sends a GET or GETNEXT request of `suffix` (its application id and
// instance first) to that instance.
using Ask = std::function<Sent(std::uint8_t recType, const Name& suffix, SnmpLinkRecord& answer)>;

struct Next {
    enum Kind {
        Found,    // `answer` holds the next name and its value
        End,      // no name follows in this subtree
        NoAnswer, // a recorder did not answer in time
        Refused,  // `answer` carries the status of a recorder's refusal
    } kind = End;
    SnmpLinkRecord answer{};
};

// The first name after `from` among `instances`, asked of their recorders.
Next Find(const Name& from, std::vector<Instance> instances, const Ask& ask);

} // namespace NextName
