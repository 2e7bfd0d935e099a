/*
 * Builds the wording of reading faults from small pieces. Unexpected::of reduces a JSON value to a
 * kind and its payload, Unexpected::text describes that, and invalid_type and invalid_value set
 * the description beside the expecting text. name_list supplies the list of accepted names to the
 * unknown-field and unknown-variant messages. ReadError::text appends the position but not the key
 * path, which KeyPath::text renders on its own.
 */
#include "json/messages.hpp"

#include <fmt/format.h>

#include "json/read_error.hpp"
#include "json/real_text.hpp"
#include "json/value.hpp"
#include "quoted.hpp"

namespace quorlane::json {

std::string KeyPath::text() const {
    if (segments.empty()) return ".";
    std::string out;
    bool first = true;
    for (const Segment& s : segments) {
        if (s.kind == Segment::Kind::Index) {
            out += fmt::format("[{}]", s.index);
        } else {
            // A position attaches directly to what precedes it, so key a, position 3, key b gives
            // "a[3].b".
            if (!first) out += '.';
            out += s.kind == Segment::Kind::Unknown ? std::string("?") : s.text;
        }
        // Cleared after a position too, so a path that starts with one still gets its dot:
        // "[0].x".
        first = false;
    }
    return out;
}

std::string ReadError::text() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

// Arrays and objects keep only their kind, not their contents. No JSON value maps to UnitVariant;
// that kind has to be requested through of(Kind).
Unexpected Unexpected::of(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return of(Kind::Null);
    case Value::Kind::Bool: return of_bool(value.as_bool());
    case Value::Kind::Unsigned: return of_unsigned(value.as_unsigned());
    case Value::Kind::Signed: return of_signed(value.as_signed());
    case Value::Kind::Real: return of_real(value.as_real());
    case Value::Kind::String: return of_string(value.as_string());
    case Value::Kind::Array: return of(Kind::Sequence);
    case Value::Kind::Object: return of(Kind::Map);
    }
    // Reached only for a kind that no case above names.
    return of(Kind::Null);
}

std::string Unexpected::text() const {
    switch (kind) {
    case Kind::Bool: return fmt::format("boolean `{}`", boolean);
    case Kind::Unsigned: return fmt::format("integer `{}`", unsigned_value);
    case Kind::Signed: return fmt::format("integer `{}`", signed_value);
    // format_real keeps the ".0" of whole numbers, so 3.0 reads `3.0` and stays distinct from the
    // integer `3`.
    case Kind::Real: return "floating point `" + format_real(real) + "`";
    case Kind::String: return "string " + quoted(string);
    case Kind::Null: return "null";
    case Kind::Sequence: return "sequence";
    case Kind::Map: return "map";
    case Kind::UnitVariant: return "unit variant";
    }
    return {};
}

namespace message {

// Only three or more names get the "one of" prefix and commas. An empty list gives an empty
// string, which would leave "expected" dangling, so unknown_field and unknown_variant handle that
// case before calling.
std::string name_list(std::span<const std::string_view> names) {
    switch (names.size()) {
    case 0: return {};
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
        std::string out = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) out += ", ";
            out += fmt::format("`{}`", names[i]);
        }
        return out;
    }
    }
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
    if (keys.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
    return fmt::format("unknown field `{}`, expected {}", key, name_list(keys));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    if (names.empty()) return fmt::format("unknown variant `{}`, there are no variants", name);
    return fmt::format("unknown variant `{}`, expected {}", name, name_list(names));
}

std::string invalid_type(const Unexpected& value, std::string_view expecting) {
    return fmt::format("invalid type: {}, expected {}", value.text(), expecting);
}

std::string invalid_value(const Unexpected& value, std::string_view expecting) {
    return fmt::format("invalid value: {}, expected {}", value.text(), expecting);
}

std::string invalid_length(std::size_t length, std::string_view expecting) {
    return fmt::format("invalid length {}, expected {}", length, expecting);
}

std::string elements_in_sequence(std::size_t count) {
    if (count == 1) return "1 element in sequence";
    return fmt::format("{} elements in sequence", count);
}

// The bound is exclusive: 3 kinds give "variant index 0 <= i < 3".
std::string variant_index(std::size_t kinds) { return fmt::format("variant index 0 <= i < {}", kinds); }

std::string no_variant_matched(std::string_view choice) {
    return fmt::format("data did not match any variant of untagged enum {}", choice);
}

}  // namespace message
}  // namespace quorlane::json
