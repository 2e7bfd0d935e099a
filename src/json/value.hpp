#pragma once
// Folder json/ (layer 0, base): the JSON reader and writer, the record schema and
// the reading messages. Uses only the base layer.
//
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

    // Defined below, once Member is complete.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(std::uint64_t v);
    // A negative integer; non-negative ones are held as unsigned.
    Value(std::int64_t v);
    Value(int v);
    Value(double v);
    Value(std::string s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);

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

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(std::uint64_t v) : data_(v) {}
inline Value::Value(int v) : Value(static_cast<std::int64_t>(v)) {}
inline Value::Value(double v) : data_(v) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}

}  // namespace quorlane::json
