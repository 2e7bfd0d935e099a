#include "json/value.hpp"

namespace quorlane::json {

Value::Value(std::int64_t v) {
    if (v < 0) data_ = v;
    else data_ = static_cast<std::uint64_t>(v);
}

const Value* Value::find(std::string_view key) const {
    if (kind() != Kind::Object) return nullptr;
    for (const Member& m : as_object()) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    // Reals compare as doubles do: -0.0 equals 0.0 and NaN equals nothing.
    return a.data_ == b.data_;
}

}  // namespace quorlane::json
