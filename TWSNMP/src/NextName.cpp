#include "NextName.h"

#include "twsnmp/SnmpRecord.h"

#include <algorithm>
#include <cstring>

namespace NextName {

namespace {

bool StartsWith(const Name& name, const Name& prefix)
{
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

Name SuffixOf(const SnmpLinkRecord& record)
{
    return Name(record.oidSuffix, record.oidSuffix + SnmpRecord::SuffixLength(record));
}

// The walk inside one instance: `decided` ends the search, else it goes
// on after the instance.
class Walk {
public:
    Walk(const Ask& ask, Name root) : ask(ask), root(std::move(root)) {}

    // The first name after `from`, which lies inside the instance.
    void From(const Name& from)
    {
        if (from.back() == kBeyond)
            PastPrefix(Name(from.begin(), from.end() - 1));
        else if (!NextOf(from))
            PastPrefix(from); // nothing there, nor below it
    }

    bool decided = false;
    Next result;

private:
    // A GETNEXT: true when the walk stops here (the next name, a failure,
    // the end of the instance, the session gone), false when the recorder
    // does not know `name`.
    bool NextOf(const Name& name)
    {
        SnmpLinkRecord answer{};
        if (!Send(SNMP_REC_GETNEXT, name, answer))
            return true;
        if (answer.status == SNMP_ST_NOSUCHNAME)
            return false;
        if (answer.status != SNMP_ST_OK) {
            Decide(Next::Refused, answer);
            return true;
        }
        // The end of the recorder's variables, or an answer that does not
        // move on, is the end of this instance.
        const Name got = SuffixOf(answer);
        if (StartsWith(got, root) && got.size() > root.size() && got > name)
            Decide(Next::Found, answer);
        return true;
    }

    // A GET: true when `name` is a variable there or the walk stops here.
    bool GetOf(const Name& name)
    {
        SnmpLinkRecord answer{};
        if (!Send(SNMP_REC_GET, name, answer))
            return true;
        if (answer.status != SNMP_ST_OK)
            return false;
        std::memset(answer.oidSuffix, 0, sizeof answer.oidSuffix);
        std::copy(name.begin(), name.end(), answer.oidSuffix);
        Decide(Next::Found, answer);
        return true;
    }

    // The first name after every one that begins with `prefix`.
    void PastPrefix(Name prefix)
    {
        while (prefix.size() > root.size()) {
            const std::uint32_t last = prefix.back();
            prefix.pop_back();
            if (last >= 255)
                continue;
            Name sibling = prefix;
            sibling.push_back(last + 1);
            if (GetOf(sibling) || NextOf(sibling))
                return;
        }
    }

    // False when nothing came back: no answer in time decides, a session
    // gone meanwhile is passed over (undecided).
    bool Send(std::uint8_t type, const Name& name, SnmpLinkRecord& answer)
    {
        const Sent sent = ask(type, name, answer);
        if (sent == Sent::NoAnswer)
            Decide(Next::NoAnswer, {});
        return sent == Sent::Answered;
    }

    void Decide(Next::Kind kind, const SnmpLinkRecord& answer)
    {
        decided = true;
        result = {kind, answer};
    }

    const Ask& ask;
    const Name root;
};

} // namespace

Next Find(const Name& from, std::vector<Instance> instances, const Ask& ask)
{
    std::sort(instances.begin(), instances.end(), [](const Instance& a, const Instance& b) {
        return a.id != b.id ? a.id < b.id : a.instance < b.instance;
    });
    for (const Instance& i : instances) {
        const Name root{i.id, i.instance};
        Walk walk(ask, root);
        if (StartsWith(from, root))
            walk.From(from);
        else if (from < root)
            walk.From(root); // from before it: its first variable
        if (walk.decided)
            return walk.result;
    }
    return {};
}

} // namespace NextName
