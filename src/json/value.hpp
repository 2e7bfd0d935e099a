#pragma once
// A JSON value read as a whole. Objects keep their members in text order, repeated keys
// included (a record read from the value must still see and refuse them), and numbers
// keep their kind: non-negative integers, negative integers and reals stay apart.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorlane::json {

struct Member;

class Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Real, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(std::uint64_t v) : data_(v) {}
    // A negative integer; non-negative ones are held as unsigned.
    Value(std::int64_t v);
    Value(int v) : Value(static_cast<std::int64_t>(v)) {}
    Value(double v) : data_(v) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Object o) : data_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
    double as_real() const { return std::get<double>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    Array& as_array() { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }
    Object& as_object() { return std::get<Object>(data_); }

    // The first member under `key`, or nullptr (also for values that are not objects).
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct Member {
    std::string key;
    Value value;

    friend bool operator==(const Member&, const Member&) = default;
};

}  // namespace quorlane::json
