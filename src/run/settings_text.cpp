/*
 * Brings a configuration into one normal form by parsing it, dropping the outermost "stop",
 * sorting the members of its objects and writing it out again.
 */
#include "run/settings_text.hpp"

#include <algorithm>
#include <utility>

#include "internal_failure.hpp"
#include "json/source.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace quorlane::run {

namespace {

// Sorts in place and recursively. Array elements keep their order, since it is part of the value,
// but objects inside them are sorted: {"b":1,"a":[{"d":2,"c":3}]} becomes
// {"a":[{"c":3,"d":2}],"b":1}.
void sort_members(json::Value& value) {
    if (value.kind() == json::Value::Kind::Array) {
        for (json::Value& element : value.as_array()) sort_members(element);
    } else if (value.kind() == json::Value::Kind::Object) {
        auto& members = value.as_object();
        // std::string compares by unsigned byte values (char_traits<char>::lt).
        std::stable_sort(members.begin(), members.end(),
                         [](const json::Member& a, const json::Member& b) { return a.key < b.key; });
        for (json::Member& member : members) sort_members(member.value);
    }
}

}  // namespace

std::string settings_text(std::string_view config) {
    json::Read<json::Value> parsed = json::parse(config);
    QUORLANE_ENSURE(parsed.has_value(), "a configuration that was read parses as JSON");
    json::Value value = std::move(*parsed);
    // Only the outermost object is filtered, so a member named "stop" deeper down stays in the
    // text.
    if (value.kind() == json::Value::Kind::Object)
        std::erase_if(value.as_object(), [](const json::Member& m) { return m.key == "stop"; });
    sort_members(value);
    json::Writer writer;
    writer.value(value);
    return writer.take();
}

}  // namespace quorlane::run
