#pragma once
// Where a reading takes its values from: straight from the text (positions and key paths
// are tracked as the reader goes) or from a value read as a whole (faults carry the key
// path at which that value was taken and get their position from the text around it).
// Record, list and choice readers are written once against this interface; the schema
// templates of json/schema.hpp drive it from declarations.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "function_ref.hpp"
#include "json/read_error.hpp"
#include "json/value.hpp"

namespace quorlane::json {

// A record: keys in declaration order (also the order of the positional form).
struct RecordInfo {
    std::string_view choice;  // the enclosing choice for "struct variant {}::{}", else empty
    std::string_view name;
    std::span<const std::string_view> keys;
    std::span<const bool> required;
    bool skip_unknown = false;

    std::string expecting() const;   // "struct Stop", "struct variant Algorithm::Es"
    std::string positional() const;  // the same followed by " with {} elements"
};

// A choice between kinds; for tagged choices `names` are the tags, for untagged ones only
// their number counts.
struct ChoiceInfo {
    std::string_view name;
    std::span<const std::string_view> names;
    std::size_t kinds = 0;

    std::string expecting() const;  // "internally tagged enum {}"
};

// What a kind of a keyed choice carries besides its name.
enum class Data : std::uint8_t { Unit, Newtype, Struct };

// A keyed choice (one-member object or bare name); named values are keyed choices
// whose kinds are all Unit.
struct KeyedInfo {
    std::span<const std::string_view> names;
    std::span<const Data> data;
};

class Source {
public:
    // Reads field, element or kind `index` from the source it is given.
    using ReadFn = FunctionRef<ReadStatus(std::size_t index, Source& source)>;

    virtual ~Source() = default;

    // A fault at the current key path, without position (the reader adds it when the
    // fault leaves a value that was read straight from the text).
    virtual ReadError fail(std::string message) const = 0;

    // True, with the null consumed, when the next value is null.
    virtual Read<bool> null() = 0;
    virtual Read<bool> boolean() = 0;
    virtual Read<std::uint64_t> unsigned_integer(std::uint64_t max, std::string_view expecting) = 0;
    virtual Read<std::int64_t> signed_integer(std::int64_t min, std::int64_t max, std::string_view expecting) = 0;
    virtual Read<double> real(std::string_view expecting) = 0;
    virtual Read<std::string> string() = 0;
    // The next value as a whole.
    virtual Read<Value> value() = 0;
    // Unknown keys that a record skips: read (it must be well-formed) and dropped.
    virtual ReadStatus skip() = 0;

    // An object of the record's keys, or an array in positional form; `read` is called
    // for each key present, in text order. Missing required keys are refused here.
    virtual ReadStatus record(const RecordInfo& info, ReadFn read) = 0;
    // An array of any length.
    virtual ReadStatus list(ReadFn read) = 0;
    // An array of exactly `size` elements ("a tuple of size 2", "an array of length 3").
    virtual ReadStatus tuple(std::size_t size, std::string_view expecting, ReadFn read) = 0;
    // A choice tagged by "type"; `read` gets the kind and the source of the other members
    // (or of the elements after the tag).
    virtual ReadStatus tagged(const ChoiceInfo& info, ReadFn read) = 0;
    // A choice tried kind after kind on the value read as a whole.
    virtual ReadStatus untagged(const ChoiceInfo& info, ReadFn read) = 0;
    // A bare name or an object with one member; `read` gets the kind and, for kinds with
    // data, the source of the member value (for Unit kinds it must not read anything).
    virtual ReadStatus keyed(const KeyedInfo& info, ReadFn read) = 0;
};

// Reads one value straight from `text`. With `whole_text`, only white space may follow it
// ("trailing characters"); otherwise the rest of the text is not examined.
ReadStatus read_text(std::string_view text, bool whole_text, FunctionRef<ReadStatus(Source&)> read);

// Reads from a value that was read as a whole before; faults carry the path `at`.
ReadStatus read_value(const Value& value, const KeyPath& at, FunctionRef<ReadStatus(Source&)> read);

// The whole text as one value (only white space may follow).
Read<Value> parse(std::string_view text);

}  // namespace quorlane::json
