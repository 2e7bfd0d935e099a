#pragma once
// The texts of reading faults, built in one place. The syntax messages are constants;
// the others are composed from a template, an unexpected value and an expecting text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorlane::json {

class Value;

namespace syntax {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view key_must_be_a_string = "key must be a string";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace syntax

// A value as the "invalid type" and "invalid value" messages describe it.
struct Unexpected {
    enum class Kind : std::uint8_t { Bool, Unsigned, Signed, Real, String, Null, Sequence, Map, UnitVariant };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double real = 0;
    std::string_view string;  // borrowed: lives as long as the message is being built

    static Unexpected of(const Value& value);
    static Unexpected of(Kind kind) {
        Unexpected u;
        u.kind = kind;
        return u;
    }
    static Unexpected of_bool(bool b) {
        Unexpected u = of(Kind::Bool);
        u.boolean = b;
        return u;
    }
    static Unexpected of_unsigned(std::uint64_t v) {
        Unexpected u = of(Kind::Unsigned);
        u.unsigned_value = v;
        return u;
    }
    static Unexpected of_signed(std::int64_t v) {
        Unexpected u = of(Kind::Signed);
        u.signed_value = v;
        return u;
    }
    static Unexpected of_real(double v) {
        Unexpected u = of(Kind::Real);
        u.real = v;
        return u;
    }
    static Unexpected of_string(std::string_view s) {
        Unexpected u = of(Kind::String);
        u.string = s;
        return u;
    }

    std::string text() const;
};

namespace message {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// With an empty key list: "unknown field `{}`, there are no fields".
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
std::string invalid_type(const Unexpected& value, std::string_view expecting);
std::string invalid_value(const Unexpected& value, std::string_view expecting);
std::string invalid_length(std::size_t length, std::string_view expecting);
// "{} elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);
// "variant index 0 <= i < {}".
std::string variant_index(std::size_t kinds);
std::string no_variant_matched(std::string_view choice);

}  // namespace message

}  // namespace quorlane::json
