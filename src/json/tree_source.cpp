/*
 * Reads typed data out of an already built JSON value tree. A TreeSource looks at one node: scalar
 * methods check its kind and range, while container methods walk its children and hand a nested
 * source, with a field, element or kind index, to the caller's read callback. The index is how the
 * callback knows what to fill in. Errors travel back as return values, and except in untagged the
 * first failing callback ends the walk. The info structs supply the names used for lookup and for
 * error text.
 */
#include "json/tree_source.hpp"

#include <fmt/format.h>

#include <optional>

#include "json/messages.hpp"

namespace quorlane::json {

// Linear search that returns the index of the first match, or names.size() when there is none.
// Callers compare against the size before using the result as an index.
std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return i;
    }
    return names.size();
}

std::string RecordInfo::expecting() const {
    if (choice.empty()) return fmt::format("struct {}", name);
    return fmt::format("struct variant {}::{}", choice, name);
}

// Describes the array form of a record for length errors. With choice "Shape", name "Circle" and
// one key it gives "struct variant Shape::Circle with 1 element"; zero keys take the plural.
std::string RecordInfo::positional() const {
    if (keys.size() == 1) return expecting() + " with 1 element";
    return fmt::format("{} with {} elements", expecting(), keys.size());
}

std::string ChoiceInfo::expecting() const { return fmt::format("internally tagged enum {}", name); }

namespace {

constexpr std::string_view type_tag_key = "type";

// A tag inside a value read as a whole: the kind's name, or its position.
Read<std::size_t> tag_of(const TreeSource& source, const Value& tag, const ChoiceInfo& info) {
    // A name is checked against info.names but a number against info.kinds, so the two must agree
    // for both spellings to reach the same kinds. With three kinds, 2 is accepted and 3 is an
    // invalid value.
    switch (tag.kind()) {
    case Value::Kind::String: {
        const std::size_t kind = find_name(info.names, tag.as_string());
        if (kind == info.names.size())
            return std::unexpected(source.fail(message::unknown_variant(tag.as_string(), info.names)));
        return kind;
    }
    case Value::Kind::Unsigned:
        if (tag.as_unsigned() < info.kinds) return static_cast<std::size_t>(tag.as_unsigned());
        return std::unexpected(source.fail(
            message::invalid_value(Unexpected::of_unsigned(tag.as_unsigned()), message::variant_index(info.kinds))));
    default:
        return std::unexpected(source.fail(message::invalid_type(Unexpected::of(tag), "variant identifier")));
    }
}

}  // namespace

// Builds the error without recording it in the source, so the same source can still be read after
// a failure.
ReadError TreeSource::fail(std::string message) const { return ReadError{std::move(message), 0, 0, at_}; }

std::unexpected<ReadError> TreeSource::invalid_type(std::string_view expecting) const {
    return std::unexpected(fail(message::invalid_type(Unexpected::of(node_), expecting)));
}

// Answers a question rather than demanding a null: another kind of node yields a successful false,
// and the caller can then read the same node.
Read<bool> TreeSource::null() { return node_.is_null(); }

Read<bool> TreeSource::boolean() {
    if (node_.kind() == Value::Kind::Bool) return node_.as_bool();
    return invalid_type("a boolean");
}

Read<std::uint64_t> TreeSource::unsigned_integer(std::uint64_t max, std::string_view expecting) {
    switch (node_.kind()) {
    case Value::Kind::Unsigned:
        if (node_.as_unsigned() <= max) return node_.as_unsigned();
        // Too large a number has the right type but the wrong value, so it shares the Signed
        // error. Signed nodes are refused whatever they hold, which relies on non-negative
        // integers being stored as Unsigned.
        [[fallthrough]];
    case Value::Kind::Signed:
        return std::unexpected(fail(message::invalid_value(Unexpected::of(node_), expecting)));
    default: return invalid_type(expecting);
    }
}

Read<std::int64_t> TreeSource::signed_integer(std::int64_t min, std::int64_t max, std::string_view expecting) {
    switch (node_.kind()) {
    case Value::Kind::Unsigned:
        // The comparison is made unsigned so that values above the int64 range are refused before
        // the narrowing cast. max must not be negative, since it would wrap to a huge limit. For
        // -128 to 127, 200 fails here.
        if (node_.as_unsigned() <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(node_.as_unsigned());
        return std::unexpected(fail(message::invalid_value(Unexpected::of(node_), expecting)));
    case Value::Kind::Signed:
        // Only min is compared, so this branch counts on Signed nodes holding negative numbers,
        // which cannot exceed a non-negative max.
        if (node_.as_signed() >= min) return node_.as_signed();
        return std::unexpected(fail(message::invalid_value(Unexpected::of(node_), expecting)));
    default: return invalid_type(expecting);
    }
}

Read<double> TreeSource::real(std::string_view expecting) {
    switch (node_.kind()) {
    // Integers are accepted as reals, but above 2^53 they may be rounded: 9007199254740993 becomes
    // 9007199254740992.
    case Value::Kind::Unsigned: return static_cast<double>(node_.as_unsigned());
    case Value::Kind::Signed: return static_cast<double>(node_.as_signed());
    case Value::Kind::Real: return node_.as_real();
    default: return invalid_type(expecting);
    }
}

Read<std::string> TreeSource::string() {
    if (node_.kind() == Value::Kind::String) return node_.as_string();
    return invalid_type("a string");
}

Read<Value> TreeSource::value() { return node_; }

// The tree is already built and there is no cursor to move, so ignoring a node takes no work.
ReadStatus TreeSource::skip() { return {}; }

// Accepts an object, matched by key, or an array, matched by position. Both forms pass the
// callback the index of the field in info.keys.
ReadStatus TreeSource::record(const RecordInfo& info, ReadFn read) {
    const std::size_t n = info.keys.size();
    if (node_.kind() == Value::Kind::Object) {
        std::vector<bool> seen(n, false);
        // Fields are read in the order of the members, not of info.keys, so the callback must not
        // depend on one field arriving before another.
        for (const Member& member : node_.as_object()) {
            const std::size_t field = find_name(info.keys, member.key);
            if (field == n) {
                if (info.skip_unknown) continue;
                return std::unexpected(fail(message::unknown_field(member.key, info.keys)));
            }
            // A repeated known key is an error rather than the last one winning. Repeats of an
            // unknown key go unnoticed when skip_unknown is set.
            if (seen[field]) return std::unexpected(fail(message::duplicate_field(member.key)));
            seen[field] = true;
            TreeSource inner = at(member.value);
            if (auto status = read(field, inner); !status) return status;
        }
        // Absence can be judged only after the whole object is walked, so a bad value is reported
        // ahead of a missing field. info.required needs an entry for each key.
        for (std::size_t field = 0; field < n; ++field) {
            if (info.required[field] && !seen[field])
                return std::unexpected(fail(message::missing_field(info.keys[field])));
        }
        return {};
    }
    if (node_.kind() == Value::Kind::Array) {
        const Value::Array& elements = node_.as_array();
        // info.required is not consulted here: the array must supply even optional fields. With
        // three keys and two elements, fields 0 and 1 are read, then length 2 is reported.
        for (std::size_t field = 0; field < n; ++field) {
            if (field >= elements.size())
                return std::unexpected(fail(message::invalid_length(elements.size(), info.positional())));
            TreeSource inner = at(elements[field]);
            if (auto status = read(field, inner); !status) return status;
        }
        // Surplus elements are noticed only after the n fields were read, so the callback has
        // already run when this error is returned.
        if (elements.size() > n)
            return std::unexpected(fail(message::invalid_length(elements.size(), message::elements_in_sequence(n))));
        return {};
    }
    return invalid_type(info.expecting());
}

ReadStatus TreeSource::list(ReadFn read) {
    if (node_.kind() != Value::Kind::Array) return invalid_type("a sequence");
    const Value::Array& elements = node_.as_array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        TreeSource inner = at(elements[i]);
        if (auto status = read(i, inner); !status) return status;
    }
    return {};
}

// Wants exactly size elements. For size 2, [1] fails after one read and [1, 2, 3] after two, so a
// failure can leave the callback's target partly filled.
ReadStatus TreeSource::tuple(std::size_t size, std::string_view expecting, ReadFn read) {
    if (node_.kind() != Value::Kind::Array) return invalid_type(expecting);
    const Value::Array& elements = node_.as_array();
    for (std::size_t i = 0; i < size; ++i) {
        if (i >= elements.size()) return std::unexpected(fail(message::invalid_length(elements.size(), expecting)));
        TreeSource inner = at(elements[i]);
        if (auto status = read(i, inner); !status) return status;
    }
    if (elements.size() > size)
        return std::unexpected(fail(message::invalid_length(elements.size(), message::elements_in_sequence(size))));
    return {};
}

// Finds the kind first, then lets the callback read what is left once the tag is removed. The tag
// may stand anywhere in an object but must come first in an array.
ReadStatus TreeSource::tagged(const ChoiceInfo& info, ReadFn read) {
    std::optional<std::size_t> kind;
    // Declared out here so that the stripped copy outlives the read at the end.
    Value rest;
    if (node_.kind() == Value::Kind::Object) {
        Value::Object members;
        for (const Member& member : node_.as_object()) {
            if (member.key != type_tag_key) {
                members.push_back(member);
                continue;
            }
            // Tested before the second tag is decoded, so a repeat is reported as a duplicate even
            // if its value is invalid.
            if (kind) return std::unexpected(fail(message::duplicate_field(type_tag_key)));
            auto tag = tag_of(*this, member.value, info);
            if (!tag) return std::unexpected(std::move(tag.error()));
            kind = *tag;
        }
        if (!kind) return std::unexpected(fail(message::missing_field(type_tag_key)));
        rest = Value(std::move(members));
    } else if (node_.kind() == Value::Kind::Array) {
        const Value::Array& elements = node_.as_array();
        if (elements.empty()) return std::unexpected(fail(message::missing_field(type_tag_key)));
        auto tag = tag_of(*this, elements[0], info);
        if (!tag) return std::unexpected(std::move(tag.error()));
        kind = *tag;
        // ["a", 1, 2] leaves [1, 2], so positions and lengths seen by the callback do not count
        // the tag.
        rest = Value(Value::Array(elements.begin() + 1, elements.end()));
    } else {
        return invalid_type(info.expecting());
    }
    // The kind reads an owned copy of the members: names inside it take {} again.
    TreeSource inner(rest, at_, false);
    return read(*kind, inner);
}

// Tries the kinds in index order and keeps the first that reads without error, so a permissive
// kind placed early hides later ones. The individual errors are dropped for one general message.
// Nothing here undoes what a failed attempt already stored.
ReadStatus TreeSource::untagged(const ChoiceInfo& info, ReadFn read) {
    for (std::size_t kind = 0; kind < info.kinds; ++kind) {
        // The strict flag makes keyed refuse {} as the data of a unit kind.
        TreeSource attempt(node_, at_, true);
        if (read(kind, attempt)) return {};
    }
    return std::unexpected(fail(message::no_variant_matched(info.name)));
}

// Reads a kind written either as a bare name, "a", or as an object with one member, {"a": data}.
// The bare form suits only unit kinds, since the others need data.
ReadStatus TreeSource::keyed(const KeyedInfo& info, ReadFn read) {
    // An empty info.data means that every kind is a unit; otherwise it must have an entry for each
    // name, because it is indexed by kind.
    const auto data_of = [&](std::size_t kind) { return info.data.empty() ? Data::Unit : info.data[kind]; };
    const auto lookup = [&](const std::string& name) -> Read<std::size_t> {
        const std::size_t kind = find_name(info.names, name);
        if (kind == info.names.size()) return std::unexpected(fail(message::unknown_variant(name, info.names)));
        return kind;
    };
    if (node_.kind() == Value::Kind::String) {
        auto kind = lookup(node_.as_string());
        if (!kind) return std::unexpected(std::move(kind.error()));
        switch (data_of(*kind)) {
        case Data::Unit: return read(*kind, *this);
        case Data::Newtype:
            return std::unexpected(fail(message::invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "newtype variant")));
        case Data::Struct:
            return std::unexpected(fail(message::invalid_type(Unexpected::of(Unexpected::Kind::UnitVariant), "struct variant")));
        }
    }
    if (node_.kind() != Value::Kind::Object) return invalid_type("string or map");
    const Value::Object& members = node_.as_object();
    // Checked before members[0] is touched, so an empty object fails here too.
    if (members.size() != 1)
        return std::unexpected(fail(message::invalid_value(Unexpected::of(Unexpected::Kind::Map), "map with a single key")));
    auto kind = lookup(members[0].key);
    if (!kind) return std::unexpected(std::move(kind.error()));
    const Value& data = members[0].value;
    switch (data_of(*kind)) {
    case Data::Unit: {
        const bool empty_object = data.kind() == Value::Kind::Object && data.as_object().empty();
        // The callback gets this source, still on the outer object, not one for the data: a unit
        // kind has nothing more to read.
        if (data.is_null() || (empty_object && !strict_unit_)) return read(*kind, *this);
        return std::unexpected(fail(message::invalid_type(Unexpected::of(data), "unit")));
    }
    case Data::Newtype: {
        TreeSource inner = at(data);
        return read(*kind, inner);
    }
    case Data::Struct: {
        // Refused here so that the error speaks of a struct variant; either container form is then
        // left to the callback.
        if (data.kind() != Value::Kind::Object && data.kind() != Value::Kind::Array)
            return std::unexpected(fail(message::invalid_type(Unexpected::of(data), "struct variant")));
        TreeSource inner = at(data);
        return read(*kind, inner);
    }
    }
    return {};
}

}  // namespace quorlane::json
