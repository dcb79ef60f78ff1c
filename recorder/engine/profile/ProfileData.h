#pragma once
// The in-memory model of a profile, shared by the memory and file stores,
// with the text form used by the profile file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using ProfileValue = std::variant<std::int32_t, std::string>;

class ProfileData {
public:
    using Section = std::map<std::string, ProfileValue>;

    std::optional<std::int32_t> ReadInt(const std::string& section, const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) const;
    // Return true when the content changed.
    bool Write(const std::string& section, const std::string& name, ProfileValue value);
    bool Delete(const std::string& section, const std::string& name);

    bool operator==(const ProfileData&) const = default;

    // File form: "[section]" lines followed by "name=i:123" or "name=s:text"
    // lines. Names and texts are percent-escaped where they hold characters
    // that would break the line structure, so any name survives a round trip.
    std::string Serialize() const;
    // Keeps every value that can be read. A line that cannot be read is
    // dropped and its 1-based number added to *badLines; so are the values
    // below a section header that cannot be read (they have no section).
    static ProfileData Parse(const std::string& text, std::vector<int>* badLines = nullptr);

private:
    std::map<std::string, Section> sections;
};
