#pragma once
// Storage behind ProfileSection: named sections of typed values.
// Integers and texts are distinct types; a value of the other type reads
// as absent. Implementations are safe to call from several threads.

#include <cstdint>
#include <optional>
#include <string>

class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    virtual std::optional<std::int32_t> ReadInt(const std::string& section, const std::string& name) = 0;
    virtual std::optional<std::string> ReadString(const std::string& section, const std::string& name) = 0;

    // Each returns false when the value could not be stored durably.
    virtual bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) = 0;
    virtual bool WriteString(const std::string& section, const std::string& name, const std::string& value) = 0;
    // Removing an absent value is a success that changes nothing.
    virtual bool DeleteValue(const std::string& section, const std::string& name) = 0;

    // The writes of the calling thread between BeginBatch and its matching
    // EndBatch (nested) may be stored together at the outermost EndBatch:
    // a handler that stores many values then replaces the file once. Until
    // then the thread reads back what it wrote; other threads' writes are
    // not held.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
};
