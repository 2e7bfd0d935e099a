// Reading straight from the text: one pass from the start, with byte positions, the key
// path of the value being read and the nesting limit. Whatever is read as a whole (the
// text of a tagged or untagged choice) is collected into a Value and handed to TreeSource.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "json/messages.hpp"
#include "json/source.hpp"
#include "json/tree_source.hpp"

namespace quorlane::json {
namespace {

// In the object form the member with this key is the tag; in the array form the tag is element 0
// and this name serves only in the fault for a missing one.
constexpr std::string_view tag_key = "type";
// Arrays and objects nest at most 127 deep; opening the 128th fails.
constexpr int nesting_limit = 128;

// Takes an int so that the result of `peek_ws` can be passed unchanged; its -1 for the end of the
// text is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The outcome of `parse_number`. `kind` tells which one of the three value fields counts; the
// others stay zero. Signed is used only for negative integers, so zero and positive integers are
// Unsigned, a split on which the range checks in `unsigned_integer` and `signed_integer` rely.
struct Number {
    Value::Kind kind;  // Unsigned, Signed or Real
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double real = 0;

    Unexpected unexpected() const {
        switch (kind) {
        case Value::Kind::Unsigned: return Unexpected::of_unsigned(unsigned_value);
        case Value::Kind::Signed: return Unexpected::of_signed(signed_value);
        default: return Unexpected::of_real(real);
        }
    }
    Value value() const {
        switch (kind) {
        case Value::Kind::Unsigned: return Value(unsigned_value);
        case Value::Kind::Signed: return Value(signed_value);
        default: return Value(real);
        }
    }
};

// Expects a code point up to 0x10ffff that is no surrogate; `parse_string` has ruled out the rest.
// The lead byte holds the top bits and each following byte six more: 0x20ac gives 0xe0 | 0x2 =
// 0xe2, then 0x80 | 0x02 = 0x82, then 0x80 | 0x2c = 0xac.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// The reader over the text. A method starts at `pos_`, passes white space and, on success, leaves
// `pos_` just behind what it read, with path and depth as they were. After a fault, path and depth
// may stay as they stood, so reading must not go on from there. The text is only viewed and has to
// outlive the source.
class StreamSource final : public Source {
public:
    explicit StreamSource(std::string_view text) : text_(text) {}

    ReadStatus finish();
    Read<Value> parse_value();

    ReadError fail(std::string message) const override { return ReadError{std::move(message), 0, 0, path_}; }
    Read<bool> null() override;
    Read<bool> boolean() override;
    Read<std::uint64_t> unsigned_integer(std::uint64_t max, std::string_view expecting) override;
    Read<std::int64_t> signed_integer(std::int64_t min, std::int64_t max, std::string_view expecting) override;
    Read<double> real(std::string_view expecting) override;
    Read<std::string> string() override;
    Read<Value> value() override { return parse_value(); }
    ReadStatus skip() override;
    ReadStatus record(const RecordInfo& info, ReadFn read) override;
    ReadStatus list(ReadFn read) override;
    ReadStatus tuple(std::size_t size, std::string_view expecting, ReadFn read) override;
    ReadStatus tagged(const ChoiceInfo& info, ReadFn read) override;
    ReadStatus untagged(const ChoiceInfo& info, ReadFn read) override;
    ReadStatus keyed(const KeyedInfo& info, ReadFn read) override;

private:
    // Passes white space; the next byte, or -1 at the end of the text.
    int peek_ws();
    // A fault at `point`, the number of bytes up to and including the character at fault.
    ReadError error_at(std::string_view message, std::size_t point) const;
    // At the character about to be read (the last character at the end of the text).
    std::unexpected<ReadError> peek_error(std::string_view message) const {
        // The character at fault has not been consumed, hence the + 1. With `pos_` 3 in a text of
        // 5 bytes the point is 4; with `pos_` 3 in a text of 3 bytes it is capped at 3, which also
        // keeps `error_at` inside the text.
        return std::unexpected(error_at(message, std::min(pos_ + 1, text_.size())));
    }
    // At the last character read.
    std::unexpected<ReadError> error_here(std::string_view message) const {
        // `pos_` already counts the character at fault, so whoever calls this must have consumed
        // that character first.
        return std::unexpected(error_at(message, pos_));
    }
    // Gives a fault without position the position of the last character read.
    void stamp(ReadError& error) const;
    // For faults about a value that has just been read: the position has to be taken now, before
    // the reader moves on.
    std::unexpected<ReadError> stamped(ReadError error) const {
        stamp(error);
        return std::unexpected(std::move(error));
    }

    ReadStatus enter();
    // Undoes one `enter`. Every object or array that is read successfully has to end with it, or
    // later siblings would run into the nesting limit too early.
    void leave() { ++remaining_depth_; }
    // Push a step before reading what lies under it, so that faults carry it, and pop only on
    // success. A fault has copied the path already, so the steps left behind do no harm to it.
    void push(Segment s) { path_.segments.push_back(std::move(s)); }
    void pop() { path_.segments.pop_back(); }

    ReadStatus parse_ident(std::string_view rest);
    Read<Number> parse_number();
    Read<std::string> parse_string();
    Read<std::uint32_t> parse_hex4();
    Read<std::string> parse_key();
    ReadStatus colon();
    Read<bool> next_member(bool& first);
    Read<bool> next_element(bool& first);
    ReadStatus end_seq_strict();
    void end_map_after_failure();
    void end_seq_after_failure();
    ReadStatus close_map(ReadStatus status);
    ReadStatus close_seq(ReadStatus status, bool strict);
    std::unexpected<ReadError> invalid_type_here(std::string_view expecting);
    Read<std::size_t> read_tag(const ChoiceInfo& info);
    ReadStatus record_members(const RecordInfo& info, ReadFn read);
    ReadStatus record_elements(const RecordInfo& info, ReadFn read);

    std::string_view text_;
    // Index of the next byte to read, which is also the number of bytes consumed so far; the
    // positions of faults are worked out from it.
    std::size_t pos_ = 0;
    // Counts down with each open object or array. It is shared by typed reading and `parse_value`,
    // so levels opened by either add up.
    int remaining_depth_ = nesting_limit;
    KeyPath path_;
};

// Calling it twice in a row is harmless, as the byte found isn't consumed. The cast to unsigned
// char matters: where char is signed, a byte 0xff would otherwise come out as -1 and look like the
// end of the text.
int StreamSource::peek_ws() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

ReadError StreamSource::error_at(std::string_view message, std::size_t point) const {
    ReadError error = fail(std::string(message));
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < point; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error.line = line;
    error.column = point - line_start;
    return error;
}

void StreamSource::stamp(ReadError& error) const {
    // The innermost place that knew a position wins; the containers around it call this again as
    // the fault passes through and must not overwrite it.
    if (error.has_position()) return;
    // Only line and column are taken over. The path of this helper fault is dropped, because
    // `path_` may have changed since `error` was made.
    const ReadError placed = error_at("", pos_);
    error.line = placed.line;
    error.column = placed.column;
}

// Called after the one value of the text has been read.
ReadStatus StreamSource::finish() {
    if (peek_ws() == -1) return {};
    return peek_error(syntax::trailing_characters);
}

// Expects `pos_` at the opening bracket or brace. The counter goes from 128 to 127 for the first
// level and reaches 1 with the 127th, so the 128th brings it to 0 and fails. The bracket is
// consumed only after the check, which lets the fault point at it.
ReadStatus StreamSource::enter() {
    if (--remaining_depth_ == 0) return peek_error(syntax::recursion_limit);
    ++pos_;
    return {};
}

// The caller has consumed the first letter, so `rest` is "ull" for null. What follows the word
// isn't looked at: in "nullx" the x is left for whoever reads next.
ReadStatus StreamSource::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (pos_ == text_.size()) return error_here(syntax::eof_value);
        if (text_[pos_++] != expected) return error_here(syntax::expected_ident);
    }
    return {};
}

// Expects `pos_` at a minus sign or a digit, which each caller has checked. The grammar is checked
// by hand first, and only then is the text converted: to an integer if there is neither fraction
// nor exponent and it fits, otherwise to a double.
Read<Number> StreamSource::parse_number() {
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ == n) return error_here(syntax::eof_value);
    const std::size_t digits_start = pos_;
    const char first = text_[pos_++];
    // Stays true while each digit before the exponent is zero. It decides whether an enormous
    // exponent is a fault, since zero times any power of ten is still zero.
    bool zero_significand = true;
    if (first == '0') {
        // A leading zero must stand alone: "0" and "0.5" pass, "01" is refused at the 1.
        if (pos_ < n && is_digit(text_[pos_])) return peek_error(syntax::invalid_number);
    } else if (is_digit(first)) {
        zero_significand = false;
        while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    } else {
        return error_here(syntax::invalid_number);
    }
    const std::size_t int_end = pos_;
    bool is_real = false;
    // Without a fraction this stays at the end of the text, so the search for the leading digit
    // further down finds nothing to scan there.
    std::size_t fraction_start = n;
    if (pos_ < n && text_[pos_] == '.') {
        ++pos_;
        fraction_start = pos_;
        while (pos_ < n && is_digit(text_[pos_])) {
            if (text_[pos_] != '0') zero_significand = false;
            ++pos_;
        }
        // At least one digit must follow the point, so "1." and "1.e5" are both refused.
        if (pos_ == fraction_start) return peek_error(pos_ < n ? syntax::invalid_number : syntax::eof_value);
        is_real = true;
    }
    std::int64_t exponent = 0;
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        bool positive_exponent = true;
        // The sign is optional and consumed here; after it at least one digit is required.
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) positive_exponent = text_[pos_++] == '+';
        if (pos_ == n) return error_here(syntax::eof_value);
        const char d = text_[pos_++];
        if (!is_digit(d)) return error_here(syntax::invalid_number);
        exponent = d - '0';
        while (pos_ < n && is_digit(text_[pos_])) {
            const int digit = text_[pos_++] - '0';
            // Tests whether `exponent * 10 + digit` would pass 2147483647 before computing it.
            // With 214748364 so far, a 7 is allowed because (2147483647 - 7) / 10 is 214748364,
            // while an 8 gives 214748363 and is caught.
            if (exponent > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
                // An exponent beyond 32 bits: too large unless it shrinks the number to zero.
                if (!zero_significand && positive_exponent) return error_here(syntax::number_out_of_range);
                while (pos_ < n && is_digit(text_[pos_])) ++pos_;
                // The remaining exponent digits have been passed first, so that `pos_` stands
                // behind the whole number. The zero keeps its sign.
                return Number{Value::Kind::Real, 0, 0, negative ? -0.0 : 0.0};
            }
            exponent = exponent * 10 + digit;
        }
        if (!positive_exponent) exponent = -exponent;
        is_real = true;
    }
    // Only the digits are converted, without the minus sign, so one unsigned conversion serves
    // both integer kinds. If it overflows, the code falls through to the conversion to double.
    if (!is_real) {
        std::uint64_t magnitude = 0;
        const auto parsed = std::from_chars(text_.data() + digits_start, text_.data() + int_end, magnitude);
        if (parsed.ec == std::errc()) {
            // "-0" is the integer zero, which is not negative.
            if (!negative || magnitude == 0) return Number{Value::Kind::Unsigned, magnitude, 0, 0};
            // The bound is 2^63 and not 2^63 - 1, because the smallest 64-bit integer,
            // -9223372036854775808, has that magnitude. Subtracting from 0 wraps around: for "-5"
            // it yields 2^64 - 5, which the cast turns into -5.
            if (magnitude <= (std::uint64_t{1} << 63))
                return Number{Value::Kind::Signed, 0, static_cast<std::int64_t>(0 - magnitude), 0};
        }
        // Integers outside both ranges are reals.
    }
    double value = 0;
    // Starts at `start`, so that the minus sign is included this time.
    const auto parsed = std::from_chars(text_.data() + start, text_.data() + pos_, value, std::chars_format::general);
    // `from_chars` reports numbers too large and too close to zero with the same code and leaves
    // `value` unchanged, so the two have to be told apart here.
    if (parsed.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: decided by the decimal exponent of the leading digit.
        std::int64_t lead = 0;
        bool found = false;
        // `lead` is the power of ten of the first nonzero digit. In "123e400" that is 2, and 2 +
        // 400 is positive: out of range.
        for (std::size_t i = digits_start; i < int_end && !found; ++i) {
            if (text_[i] != '0') {
                lead = static_cast<std::int64_t>(int_end - i) - 1;
                found = true;
            }
        }
        // Reached with nothing found when the integer part is zero. In "0.001e-400" the 1 lies at
        // offset 2 of the fraction, so `lead` is -3; -3 - 400 is not positive, and the result is
        // zero.
        for (std::size_t i = fraction_start; !found && i < n && is_digit(text_[i]); ++i) {
            if (text_[i] != '0') {
                lead = -static_cast<std::int64_t>(i - fraction_start) - 1;
                found = true;
            }
        }
        if (found && lead + exponent > 0) return error_here(syntax::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    } else if (parsed.ec != std::errc() || !std::isfinite(value)) {
        return error_here(syntax::number_out_of_range);
    }
    return Number{Value::Kind::Real, 0, 0, value};
}

// Reads exactly four digits of either case and leaves `pos_` behind them. "00e9" gives 14 * 16 + 9
// = 233. A wrong character is consumed before the fault is made, so the position falls on it.
Read<std::uint32_t> StreamSource::parse_hex4() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        if (pos_ == text_.size()) return error_here(syntax::eof_string);
        const char c = text_[pos_++];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else return error_here(syntax::unexpected_end_of_hex_escape);
        value = value * 16 + digit;
    }
    return value;
}

// Expects `pos_` at the opening quote and ends behind the closing one. Runs of plain ASCII are
// copied in one go; the loop stops only for bytes that need a decision: a quote, a backslash, a
// control character or the start of a multi-byte sequence.
Read<std::string> StreamSource::parse_string() {
    ++pos_;  // the opening quote
    const std::size_t n = text_.size();
    std::string out;
    for (;;) {
        std::size_t run = pos_;
        while (run < n) {
            const auto c = static_cast<unsigned char>(text_[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(text_.substr(pos_, run - pos_));
        // Everything up to `run` has been copied, so a fault from here on is placed relative to
        // the byte that ended the run.
        pos_ = run;
        if (pos_ == n) return error_here(syntax::eof_string);
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return out;
        }
        // Control characters may not stand raw in a string, a line feed included; they have to be
        // written as escapes. The byte is consumed first so that the fault points at it.
        if (c < 0x20) {
            ++pos_;
            return error_here(syntax::control_character);
        }
        if (c >= 0x80) {
            // One UTF-8 sequence, checked byte by byte (no overlong forms, no surrogates).
            std::size_t length;
            // Only the second byte has narrower limits for some lead bytes. After 0xe0 it starts
            // at 0xa0 and after 0xf0 at 0x90, since lower values would fit a shorter form; after
            // 0xed it ends at 0x9f, below the surrogates, and after 0xf4 at 0x8f, which caps code
            // points at 0x10ffff.
            unsigned char low = 0x80, high = 0xbf;
            if (c >= 0xc2 && c <= 0xdf) length = 2;
            else if (c >= 0xe0 && c <= 0xef) {
                length = 3;
                if (c == 0xe0) low = 0xa0;
                if (c == 0xed) high = 0x9f;
            } else if (c >= 0xf0 && c <= 0xf4) {
                length = 4;
                if (c == 0xf0) low = 0x90;
                if (c == 0xf4) high = 0x8f;
            } else {
                ++pos_;
                return error_here(syntax::invalid_code_point);
            }
            for (std::size_t k = 1; k < length; ++k) {
                // The text ends inside the sequence: reported as an unfinished string, not as a
                // bad code point.
                if (pos_ + k == n) {
                    pos_ = n;
                    return error_here(syntax::eof_string);
                }
                const auto b = static_cast<unsigned char>(text_[pos_ + k]);
                if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf)) {
                    // Counts the offending byte as read, so the position is on it and not on the
                    // lead byte.
                    pos_ += k + 1;
                    return error_here(syntax::invalid_code_point);
                }
            }
            out.append(text_.substr(pos_, length));
            pos_ += length;
            continue;
        }
        // An escape.
        ++pos_;
        if (pos_ == n) return error_here(syntax::eof_string);
        // The letter after the backslash is consumed by the switch itself, so an unknown escape is
        // reported at that letter.
        switch (text_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto cp = parse_hex4();
            if (!cp) return std::unexpected(std::move(cp.error()));
            // A trailing surrogate with no leading one before it has no meaning of its own.
            if (*cp >= 0xdc00 && *cp <= 0xdfff) return error_here(syntax::invalid_code_point);
            if (*cp >= 0xd800 && *cp <= 0xdbff) {
                if (pos_ == n) return error_here(syntax::eof_string);
                if (text_[pos_] != '\\') return peek_error(syntax::lone_leading_surrogate);
                ++pos_;
                if (pos_ == n) return error_here(syntax::eof_string);
                if (text_[pos_] != 'u') return peek_error(syntax::lone_leading_surrogate);
                ++pos_;
                auto low = parse_hex4();
                if (!low) return std::unexpected(std::move(low.error()));
                if (*low < 0xdc00 || *low > 0xdfff) return error_here(syntax::lone_leading_surrogate);
                *cp = 0x10000 + ((*cp - 0xd800) << 10) + (*low - 0xdc00);
            }
            append_utf8(out, *cp);
            break;
        }
        default: return error_here(syntax::invalid_escape);
        }
    }
}

// A key whose own text is faulty has no name yet: its step of the path is unknown.
Read<std::string> StreamSource::parse_key() {
    // Popped again on success and failure alike, since a fault has taken its copy of the path
    // inside `parse_string`. On success the caller pushes the real key.
    push(Segment::unknown());
    auto key = parse_string();
    pop();
    return key;
}

// Its fault carries whatever path the caller has set up: members of records and collected objects
// push their key first, `keyed` pushes only afterwards.
ReadStatus StreamSource::colon() {
    const int c = peek_ws();
    if (c == ':') {
        ++pos_;
        return {};
    }
    return peek_error(c == -1 ? syntax::eof_object : syntax::expected_colon);
}

// True when a member follows (at its key's opening quote); false at the closing brace,
// which is left for the caller.
Read<bool> StreamSource::next_member(bool& first) {
    // `first` belongs to the caller's loop, has to start as true and is cleared here; it tells
    // whether a comma is due before the next member.
    int c = peek_ws();
    if (c == -1) return peek_error(syntax::eof_object);
    if (c == '}') return false;
    if (first) {
        first = false;
        if (c != '"') return peek_error(syntax::key_must_be_a_string);
        return true;
    }
    if (c != ',') return peek_error(syntax::expected_object_comma_or_end);
    // A comma has been read, so a key must follow. The end of the text is now a missing value, no
    // longer an unfinished object.
    ++pos_;
    c = peek_ws();
    if (c == '"') return true;
    if (c == '}') return peek_error(syntax::trailing_comma);
    if (c == -1) return peek_error(syntax::eof_value);
    return peek_error(syntax::key_must_be_a_string);
}

// True when an element follows; false at the closing bracket, left for the caller.
Read<bool> StreamSource::next_element(bool& first) {
    // Works like `next_member`, but doesn't check that what follows can start a value: in "[,1]"
    // the first call returns true, and it is the read of the element that meets the comma.
    int c = peek_ws();
    if (c == -1) return peek_error(syntax::eof_list);
    if (c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return peek_error(syntax::expected_list_comma_or_end);
    ++pos_;
    c = peek_ws();
    if (c == ']') return peek_error(syntax::trailing_comma);
    if (c == -1) return peek_error(syntax::eof_value);
    return true;
}

// After an array of a fixed number of elements: anything but its closing bracket is more
// than it may hold.
ReadStatus StreamSource::end_seq_strict() {
    // Needed because readers of a fixed number of elements stop after the last one without asking
    // `next_element` for the end. Unlike `next_element`, it consumes the bracket.
    int c = peek_ws();
    if (c == ']') {
        ++pos_;
        return {};
    }
    if (c == ',') {
        ++pos_;
        c = peek_ws();
        // Reported at the character behind the comma: for "[1,2,3]" read as two elements, at the
        // 3.
        return peek_error(c == ']' ? syntax::trailing_comma : syntax::trailing_characters);
    }
    return peek_error(c == -1 ? syntax::eof_list : syntax::trailing_characters);
}

// A fault that leaves an object or array read from the text takes its position after the
// reader has passed the white space, then the closing brace, or the closing bracket or a
// comma and the white space after it.
void StreamSource::end_map_after_failure() {
    if (peek_ws() == '}') ++pos_;
}

void StreamSource::end_seq_after_failure() {
    const int c = peek_ws();
    if (c == ']') {
        ++pos_;
    } else if (c == ',') {
        ++pos_;
        peek_ws();
    }
}

// Takes the result of reading the members and ends the object either way. Success means that
// `next_member` has returned false, so `pos_` is at the closing brace and can step over it
// unchecked. On failure the reader must move before `stamp`, because the stamp uses `pos_`. A
// fault that already has a position keeps it.
ReadStatus StreamSource::close_map(ReadStatus status) {
    if (status) {
        ++pos_;  // the closing brace
    } else {
        end_map_after_failure();
        stamp(status.error());
    }
    leave();
    return status;
}

// The counterpart of `close_map` for arrays. `strict` is for readers that stopped after a fixed
// number of elements and haven't looked for the bracket; without it, `next_element` must have
// found the bracket already.
ReadStatus StreamSource::close_seq(ReadStatus status, bool strict) {
    if (status) {
        if (strict) status = end_seq_strict();
        else ++pos_;  // the closing bracket
    } else {
        end_seq_after_failure();
        stamp(status.error());
    }
    leave();
    return status;
}

// A value of another kind than expected: it is read (a string in full, a literal or a
// number to its end) and described; an array or object is described from its bracket.
std::unexpected<ReadError> StreamSource::invalid_type_here(std::string_view expecting) {
    // Broken syntax wins over the wrong kind: a misspelt literal or an unfinished string is
    // reported as such, and the type fault is made only for a value that could be read.
    const int c = peek_ws();
    Unexpected what;
    // Lives outside the switch so that the string is still there when the message is built from
    // `what` at the end.
    std::string text;
    switch (c) {
    case -1: return peek_error(syntax::eof_value);
    case 'n':
        ++pos_;
        if (auto s = parse_ident("ull"); !s) return std::unexpected(std::move(s.error()));
        what = Unexpected::of(Unexpected::Kind::Null);
        break;
    case 't':
    case 'f':
        ++pos_;
        if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return std::unexpected(std::move(s.error()));
        what = Unexpected::of_bool(c == 't');
        break;
    case '"': {
        auto s = parse_string();
        if (!s) return std::unexpected(std::move(s.error()));
        text = std::move(*s);
        what = Unexpected::of_string(text);
        break;
    }
    // Nothing is consumed for arrays and objects, so the position is that of the character before
    // the bracket: in {"a":[1]} with a number expected, column 5, the colon.
    case '[': what = Unexpected::of(Unexpected::Kind::Sequence); break;
    case '{': what = Unexpected::of(Unexpected::Kind::Map); break;
    default:
        if (c != '-' && !is_digit(c)) return peek_error(syntax::expected_value);
        auto number = parse_number();
        if (!number) return std::unexpected(std::move(number.error()));
        what = number->unexpected();
    }
    return stamped(fail(message::invalid_type(what, expecting)));
}

// Calls itself for elements and members, with `enter` bounding the depth. Its faults are all made
// by `peek_error` or `error_here` and so have a position from the start, which is why it can
// return early without `close_map` or `close_seq`.
Read<Value> StreamSource::parse_value() {
    const int c = peek_ws();
    switch (c) {
    case -1: return peek_error(syntax::eof_value);
    case 'n':
        ++pos_;
        if (auto s = parse_ident("ull"); !s) return std::unexpected(std::move(s.error()));
        return Value();
    case 't':
    case 'f':
        ++pos_;
        if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return std::unexpected(std::move(s.error()));
        return Value(c == 't');
    case '"': {
        auto s = parse_string();
        if (!s) return std::unexpected(std::move(s.error()));
        return Value(std::move(*s));
    }
    case '[': {
        if (auto s = enter(); !s) return std::unexpected(std::move(s.error()));
        Value::Array elements;
        bool first = true;
        for (;;) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            // The index is the number of elements collected so far, so the first element gets
            // position 0.
            push(Segment::position(elements.size()));
            auto element = parse_value();
            if (!element) return element;
            pop();
            elements.push_back(std::move(*element));
        }
        // `next_element` leaves the closing bracket in place; it is consumed here.
        ++pos_;
        leave();
        return Value(std::move(elements));
    }
    case '{': {
        if (auto s = enter(); !s) return std::unexpected(std::move(s.error()));
        Value::Object members;
        bool first = true;
        for (;;) {
            auto more = next_member(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            auto key = parse_key();
            if (!key) return std::unexpected(std::move(key.error()));
            // Pushed before the colon is read, so that a missing colon is reported under this key.
            push(Segment::key(*key));
            if (auto s = colon(); !s) return std::unexpected(std::move(s.error()));
            auto member = parse_value();
            if (!member) return member;
            pop();
            // Members are appended in text order without looking for repeated keys, so a key given
            // twice is in the result twice.
            members.push_back(Member{std::move(*key), std::move(*member)});
        }
        ++pos_;
        leave();
        return Value(std::move(members));
    }
    default: {
        if (c != '-' && !is_digit(c)) return peek_error(syntax::expected_value);
        auto number = parse_number();
        if (!number) return std::unexpected(std::move(number.error()));
        return number->value();
    }
    }
}

// An n commits the reader to null: "nope" is a fault, not false. At the end of the text the answer
// is false, and the read that follows reports the end.
Read<bool> StreamSource::null() {
    if (peek_ws() != 'n') return false;
    ++pos_;
    if (auto s = parse_ident("ull"); !s) return std::unexpected(std::move(s.error()));
    return true;
}

Read<bool> StreamSource::boolean() {
    const int c = peek_ws();
    if (c != 't' && c != 'f') return invalid_type_here("a boolean");
    ++pos_;
    if (auto s = parse_ident(c == 't' ? "rue" : "alse"); !s) return std::unexpected(std::move(s.error()));
    return c == 't';
}

// Integers of the wrong size and numbers of the wrong kind get different faults. With a `max` of
// 255, "300" and "-1" are invalid values, while "1.0" is an invalid type, as is an integer too
// large for 64 bits, since `parse_number` returns that as a real. "-0" is accepted as 0.
Read<std::uint64_t> StreamSource::unsigned_integer(std::uint64_t max, std::string_view expecting) {
    const int c = peek_ws();
    if (c != '-' && !is_digit(c)) return invalid_type_here(expecting);
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    if (number->kind == Value::Kind::Unsigned && number->unsigned_value <= max) return number->unsigned_value;
    if (number->kind == Value::Kind::Real) return stamped(fail(message::invalid_type(number->unexpected(), expecting)));
    return stamped(fail(message::invalid_value(number->unexpected(), expecting)));
}

// An Unsigned number is compared only with `max` and a Signed one, being negative, only with
// `min`. That is enough as long as `min` is not above zero and `max` not below it; a negative
// `max` would become a huge bound in the cast.
Read<std::int64_t> StreamSource::signed_integer(std::int64_t min, std::int64_t max, std::string_view expecting) {
    const int c = peek_ws();
    if (c != '-' && !is_digit(c)) return invalid_type_here(expecting);
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    switch (number->kind) {
    case Value::Kind::Unsigned:
        if (number->unsigned_value <= static_cast<std::uint64_t>(max))
            return static_cast<std::int64_t>(number->unsigned_value);
        break;
    case Value::Kind::Signed:
        if (number->signed_value >= min) return number->signed_value;
        break;
    default: return stamped(fail(message::invalid_type(number->unexpected(), expecting)));
    }
    return stamped(fail(message::invalid_value(number->unexpected(), expecting)));
}

// Integers are accepted as well. Beyond 2^53 not every integer has an exact double, so low digits
// may be rounded away.
Read<double> StreamSource::real(std::string_view expecting) {
    const int c = peek_ws();
    if (c != '-' && !is_digit(c)) return invalid_type_here(expecting);
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    switch (number->kind) {
    case Value::Kind::Unsigned: return static_cast<double>(number->unsigned_value);
    case Value::Kind::Signed: return static_cast<double>(number->signed_value);
    default: return number->real;
    }
}

Read<std::string> StreamSource::string() {
    if (peek_ws() != '"') return invalid_type_here("a string");
    return parse_string();
}

ReadStatus StreamSource::skip() {
    // Builds the complete value just to drop it, so skipped members obey the same syntax and
    // nesting limit as those that are kept.
    auto value = parse_value();
    if (!value) return std::unexpected(std::move(value.error()));
    return {};
}

// Reads up to the closing brace but leaves it, along with positions for faults made by `fail`, to
// `close_map`.
ReadStatus StreamSource::record_members(const RecordInfo& info, ReadFn read) {
    const std::size_t n = info.keys.size();
    std::vector<bool> seen(n, false);
    bool first = true;
    for (;;) {
        auto more = next_member(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto key = parse_key();
        if (!key) return std::unexpected(std::move(key.error()));
        // `find_name` gives the number of names when the key isn't among them, which is what `n`
        // is compared with.
        const std::size_t field = find_name(info.keys, *key);
        if (field == n) {
            // The unknown key becomes part of the fault's path, whereas a repeated key is reported
            // below before the push, at the path of the record.
            push(Segment::key(*key));
            if (!info.skip_unknown) return std::unexpected(fail(message::unknown_field(*key, info.keys)));
            if (auto s = colon(); !s) return s;
            if (auto s = skip(); !s) return s;
            pop();
            continue;
        }
        if (seen[field]) return std::unexpected(fail(message::duplicate_field(*key)));
        seen[field] = true;
        push(Segment::key(*key));
        if (auto s = colon(); !s) return s;
        // The callback has to consume the member's value from this same source; the next round
        // expects a comma or the closing brace.
        if (auto s = read(field, *this); !s) return s;
        pop();
    }
    // Checked only after the last member, because keys may come in any order. If several are
    // missing, the first in declaration order is reported.
    for (std::size_t field = 0; field < n; ++field) {
        if (info.required[field] && !seen[field]) return std::unexpected(fail(message::missing_field(info.keys[field])));
    }
    return {};
}

// `required` plays no part here: each key needs its element, even an optional one. Surplus
// elements are left for the strict `close_seq` to refuse.
ReadStatus StreamSource::record_elements(const RecordInfo& info, ReadFn read) {
    bool first = true;
    for (std::size_t field = 0; field < info.keys.size(); ++field) {
        auto more = next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        // `field` equals the number of elements found: an array of two for a record of three keys
        // reports length 2.
        if (!*more) return std::unexpected(fail(message::invalid_length(field, info.positional())));
        push(Segment::position(field));
        if (auto s = read(field, *this); !s) return s;
        pop();
    }
    return {};
}

ReadStatus StreamSource::record(const RecordInfo& info, ReadFn read) {
    const int c = peek_ws();
    if (c == '{') {
        if (auto s = enter(); !s) return s;
        // The members are read first, as the argument, and whatever comes of it passes through
        // `close_map`, so the depth is restored on either path.
        return close_map(record_members(info, read));
    }
    if (c == '[') {
        if (auto s = enter(); !s) return s;
        return close_seq(record_elements(info, read), true);
    }
    return invalid_type_here(info.expecting());
}

ReadStatus StreamSource::list(ReadFn read) {
    if (peek_ws() != '[') return invalid_type_here("a sequence");
    if (auto s = enter(); !s) return s;
    // Wrapped in a lambda so that each early return still goes through `close_seq`, which places
    // the fault and restores the depth.
    auto elements = [&]() -> ReadStatus {
        bool first = true;
        for (std::size_t i = 0;; ++i) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return {};
            push(Segment::position(i));
            if (auto s = read(i, *this); !s) return s;
            pop();
        }
    };
    return close_seq(elements(), false);
}

ReadStatus StreamSource::tuple(std::size_t size, std::string_view expecting, ReadFn read) {
    if (peek_ws() != '[') return invalid_type_here(expecting);
    if (auto s = enter(); !s) return s;
    auto elements = [&]() -> ReadStatus {
        bool first = true;
        // With `size` 0 the loop doesn't run, and the strict close accepts nothing but the closing
        // bracket.
        for (std::size_t i = 0; i < size; ++i) {
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return std::unexpected(fail(message::invalid_length(i, expecting)));
            push(Segment::position(i));
            if (auto s = read(i, *this); !s) return s;
            pop();
        }
        return {};
    };
    return close_seq(elements(), true);
}

// A tag read from the text is a string; it is looked up at once.
Read<std::size_t> StreamSource::read_tag(const ChoiceInfo& info) {
    if (peek_ws() != '"') return invalid_type_here("variant identifier");
    auto tag = parse_string();
    if (!tag) return std::unexpected(std::move(tag.error()));
    const std::size_t kind = find_name(info.names, *tag);
    // Stamped at once, so the position is the end of the tag and not somewhere behind it in the
    // object.
    if (kind == info.names.size()) return stamped(fail(message::unknown_variant(*tag, info.names)));
    return kind;
}

// The tag may come after other members, whose meaning isn't known until then. They are therefore
// collected as plain values, and `read` runs only when the whole object or array has been
// consumed. A syntax fault anywhere in it is thus reported before a fault in the contents of the
// kind.
ReadStatus StreamSource::tagged(const ChoiceInfo& info, ReadFn read) {
    const int c = peek_ws();
    std::size_t kind = 0;
    // Declared out here so that it still exists when `inner` reads from it at the end.
    Value rest;
    if (c == '{') {
        if (auto s = enter(); !s) return s;
        auto members = [&]() -> ReadStatus {
            Value::Object others;
            bool have_tag = false;
            bool first = true;
            for (;;) {
                auto more = next_member(first);
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                auto key = parse_key();
                if (!key) return std::unexpected(std::move(key.error()));
                if (*key == tag_key) {
                    // A second tag is refused even if it repeats the same name.
                    if (have_tag) return std::unexpected(fail(message::duplicate_field(tag_key)));
                    push(Segment::key(*key));
                    if (auto s = colon(); !s) return s;
                    auto tag = read_tag(info);
                    if (!tag) return std::unexpected(std::move(tag.error()));
                    pop();
                    kind = *tag;
                    have_tag = true;
                    continue;
                }
                push(Segment::key(*key));
                if (auto s = colon(); !s) return s;
                auto member = parse_value();
                if (!member) return std::unexpected(std::move(member.error()));
                pop();
                others.push_back(Member{std::move(*key), std::move(*member)});
            }
            // Can only be decided once the closing brace has been reached.
            if (!have_tag) return std::unexpected(fail(message::missing_field(tag_key)));
            // The tag itself is left out, so the reader of the kind sees only the other members.
            rest = Value(std::move(others));
            return {};
        };
        if (auto s = close_map(members()); !s) return s;
    } else if (c == '[') {
        if (auto s = enter(); !s) return s;
        auto elements = [&]() -> ReadStatus {
            bool first = true;
            auto more = next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            // An empty array has no element for the tag, so it counts as a missing tag and not as
            // a wrong length.
            if (!*more) return std::unexpected(fail(message::missing_field(tag_key)));
            push(Segment::position(0));
            auto tag = read_tag(info);
            if (!tag) return std::unexpected(std::move(tag.error()));
            pop();
            kind = *tag;
            Value::Array others;
            // Starts at 1 so that paths name the place in the text: the element after the tag is
            // position 1 there, though it becomes index 0 of `others`.
            for (std::size_t i = 1;; ++i) {
                more = next_element(first);
                if (!more) return std::unexpected(std::move(more.error()));
                if (!*more) break;
                push(Segment::position(i));
                auto element = parse_value();
                if (!element) return std::unexpected(std::move(element.error()));
                pop();
                others.push_back(std::move(*element));
            }
            rest = Value(std::move(others));
            return {};
        };
        if (auto s = close_seq(elements(), false); !s) return s;
    } else {
        return invalid_type_here(info.expecting());
    }
    // The kind is filled from the collected value; its faults carry the choice's path and
    // take their position from the object or array around the choice.
    TreeSource inner(rest, path_, false);
    return read(kind, inner);
}

ReadStatus StreamSource::untagged(const ChoiceInfo& info, ReadFn read) {
    // The text is passed only once. Trying several kinds needs a value that can be read
    // repeatedly, which the forward-only text reader can't offer.
    auto whole = parse_value();
    if (!whole) return std::unexpected(std::move(whole.error()));
    TreeSource tree(*whole, path_, false);
    return tree.untagged(info, read);
}

ReadStatus StreamSource::keyed(const KeyedInfo& info, ReadFn read) {
    // Named values come without a `data` list, and then each kind counts as Unit.
    const auto data_of = [&](std::size_t kind) { return info.data.empty() ? Data::Unit : info.data[kind]; };
    const auto lookup = [&](const std::string& name) -> Read<std::size_t> {
        const std::size_t kind = find_name(info.names, name);
        if (kind == info.names.size()) return stamped(fail(message::unknown_variant(name, info.names)));
        return kind;
    };
    int c = peek_ws();
    if (c == '"') {
        auto name = parse_string();
        if (!name) return std::unexpected(std::move(name.error()));
        auto kind = lookup(*name);
        if (!kind) return std::unexpected(std::move(kind.error()));
        switch (data_of(*kind)) {
        // The name was the entire value, so the callback gets this source only for form's sake;
        // reading from it would take whatever comes next in the text.
        case Data::Unit: return read(*kind, *this);
        case Data::Newtype:
            // The name is known, but a kind with data needs the object form. The fault has no
            // position yet; an object or array around it adds one.
            return std::unexpected(fail(message::invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant")));
        case Data::Struct:
            return std::unexpected(fail(message::invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "struct variant")));
        }
    }
    if (c == -1) return peek_error(syntax::eof_value);
    // Anything but a string or an object is reported as a missing value, not as a wrong type,
    // unlike in the other readers.
    if (c != '{') return peek_error(syntax::expected_value);
    if (auto s = enter(); !s) return s;
    // Exactly one member is allowed, so the steps of `next_member` are spelled out here instead of
    // being looped over.
    c = peek_ws();
    if (c == '}') return peek_error(syntax::expected_value);
    if (c == -1) return peek_error(syntax::eof_object);
    if (c != '"') return peek_error(syntax::key_must_be_a_string);
    auto name = parse_string();
    if (!name) return std::unexpected(std::move(name.error()));
    auto kind = lookup(*name);
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (auto s = colon(); !s) return s;
    // Pushed only now: faults in the name or the colon belong to the choice, those in the value to
    // the named kind.
    push(Segment::name(*name));
    // In object form a Unit kind has to carry null, as in {"A":null}; it is consumed here because
    // the callback doesn't read for such kinds.
    if (data_of(*kind) == Data::Unit) {
        c = peek_ws();
        if (c == -1) return peek_error(syntax::eof_value);
        if (c != 'n') return invalid_type_here("unit");
        ++pos_;
        if (auto s = parse_ident("ull"); !s) return s;
    } else if (auto s = read(*kind, *this); !s) {
        return s;
    }
    pop();
    c = peek_ws();
    if (c == -1) return peek_error(syntax::eof_object);
    // Also refuses a second member: in {"A":null,"B":1} the fault is at the comma.
    if (c != '}') return peek_error(syntax::expected_value);
    ++pos_;
    leave();
    // For Unit kinds the callback waits until the closing brace has been accepted, so it runs only
    // for a complete value. Kinds with data had theirs run above, while the member value was being
    // read.
    if (data_of(*kind) == Data::Unit) return read(*kind, *this);
    return {};
}

}  // namespace

// The source exists only during this call, so `read` must not keep a reference to it. What follows
// the value is checked only if `read` succeeded; otherwise its fault is returned as it is.
ReadStatus read_text(std::string_view text, bool whole_text, FunctionRef<ReadStatus(Source&)> read) {
    StreamSource source(text);
    if (auto status = read(source); !status) return status;
    if (whole_text) return source.finish();
    return {};
}

// For values collected earlier: `at` lets the paths of faults start where the value was found
// instead of at the root.
ReadStatus read_value(const Value& value, const KeyPath& at, FunctionRef<ReadStatus(Source&)> read) {
    TreeSource source(value, at, false);
    return read(source);
}

Read<Value> parse(std::string_view text) {
    StreamSource source(text);
    auto value = source.parse_value();
    if (!value) return value;
    if (auto status = source.finish(); !status) return std::unexpected(std::move(status.error()));
    return value;
}

}  // namespace quorlane::json
