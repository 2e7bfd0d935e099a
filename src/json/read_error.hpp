#pragma once
// The result of a failed reading: one message, the point of the text it refers to
// and the key path of the value at fault.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quorlane::json {

// One step from an outer value inward.
struct Segment {
    enum class Kind : std::uint8_t { Key, Index, Name, Unknown };
    Kind kind = Kind::Unknown;
    std::string text;         // the key or the name
    std::uint64_t index = 0;  // the list position

    static Segment key(std::string k) { return {Kind::Key, std::move(k), 0}; }
    static Segment position(std::uint64_t i) { return {Kind::Index, {}, i}; }
    static Segment name(std::string n) { return {Kind::Name, std::move(n), 0}; }
    static Segment unknown() { return {Kind::Unknown, {}, 0}; }

    friend bool operator==(const Segment&, const Segment&) = default;
};

struct KeyPath {
    std::vector<Segment> segments;

    // "." for the empty path; keys and names as they are, positions as "[i]", unknown
    // steps as "?", with "." between two segments except before a position.
    std::string text() const;

    friend bool operator==(const KeyPath&, const KeyPath&) = default;
};

struct ReadError {
    std::string message;
    std::uint64_t line = 0;    // from 1; 0 when the fault has no position
    std::uint64_t column = 0;  // bytes from the start of the line up to and including the point
    KeyPath path;

    bool has_position() const { return line != 0; }
    // "{message} at line {line} column {column}", or the message alone without a position.
    std::string text() const;
};

template <class T>
using Read = std::expected<T, ReadError>;
using ReadStatus = std::expected<void, ReadError>;

}  // namespace quorlane::json
