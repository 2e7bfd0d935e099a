/*
 * Builds JSON text by appending to one string, with commas decided by state rather than by the
 * caller. Each scalar or opening bracket first calls separate(), which reads the flag left by
 * key() and the stack entry of the innermost open container. Begin and end calls must therefore
 * pair up, and in an object a key must precede each value. value() walks a whole tree through
 * these same calls.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>

#include "json/real_text.hpp"

namespace quorlane::json {

void Writer::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // An empty stack means top level, where no comma is written. For [1,2] the entry is true
    // before 1 and false before 2, so only 2 gets a comma.
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

void Writer::null() {
    separate();
    out_ += "null";
}

void Writer::boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t v) {
    separate();
    // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room.
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void Writer::signed_integer(std::int64_t v) {
    separate();
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void Writer::real(double v) {
    // Hands over before separate() runs, as null() calls it itself; a second call would add a
    // stray comma.
    if (!std::isfinite(v)) return null();
    separate();
    append_real(out_, v);
}

void Writer::string(std::string_view s) {
    separate();
    static constexpr char hex[] = "0123456789abcdef";
    out_ += '"';
    for (const char ch : s) {
        // Unsigned, so bytes from 0x80 up are not taken for control characters and are copied
        // unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) {
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xf];
            } else {
                out_ += ch;
            }
        }
    }
    out_ += '"';
}

void Writer::begin_array() {
    separate();
    out_ += '[';
    first_.push_back(true);
}

void Writer::end_array() {
    out_ += ']';
    first_.pop_back();
}

void Writer::begin_object() {
    separate();
    out_ += '{';
    first_.push_back(true);
}

void Writer::key(std::string_view k) {
    string(k);
    out_ += ':';
    // Set only after string(), whose separate() would otherwise consume the flag and drop the
    // comma between members.
    after_key_ = true;
}

void Writer::end_object() {
    out_ += '}';
    first_.pop_back();
}

void Writer::value(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return null();
    case Value::Kind::Bool: return boolean(v.as_bool());
    case Value::Kind::Unsigned: return unsigned_integer(v.as_unsigned());
    case Value::Kind::Signed: return signed_integer(v.as_signed());
    case Value::Kind::Real: return real(v.as_real());
    case Value::Kind::String: return string(v.as_string());
    case Value::Kind::Array:
        begin_array();
        for (const Value& element : v.as_array()) value(element);
        return end_array();
    case Value::Kind::Object:
        begin_object();
        for (const Member& member : v.as_object()) {
            key(member.key);
            value(member.value);
        }
        return end_object();
    }
}

std::string write(const Value& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

}  // namespace quorlane::json
