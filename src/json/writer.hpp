#pragma once
// The compact JSON writer: no white space, members in the order they are written, reals
// in their shortest round-trip form and non-finite reals as null. Its key order is what a
// described record (json/schema.hpp) follows: the record's declaration order, or
// ascending byte order for texts that promise it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace quorlane::json {

enum class KeyOrder : std::uint8_t { Declared, Bytes };

class Writer {
public:
    Writer() = default;
    explicit Writer(KeyOrder order) : order_(order) {}

    KeyOrder key_order() const { return order_; }

    void null();
    void boolean(bool b);
    void unsigned_integer(std::uint64_t v);
    void signed_integer(std::int64_t v);
    // NaN and the infinities have no JSON number: they are written as null.
    void real(double v);
    void string(std::string_view s);
    void value(const Value& v);

    void begin_array();
    void end_array();
    void begin_object();
    // The next value written is this member's.
    void key(std::string_view k);
    void end_object();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate();

    std::string out_;
    std::vector<bool> first_;  // per open array or object: nothing written in it yet
    bool after_key_ = false;
    KeyOrder order_ = KeyOrder::Declared;
};

std::string write(const Value& value);

}  // namespace quorlane::json
