#pragma once
// Reading from a value read as a whole (internal to the reader).

#include "json/source.hpp"

namespace quorlane::json {

class TreeSource final : public Source {
public:
    // `strict_unit`: the member value of a name given in object form must be null (an empty
    // object is refused too); holds while an untagged choice tries its kinds and is lifted
    // again inside the kinds of a tagged choice.
    TreeSource(const Value& node, const KeyPath& at, bool strict_unit)
        : node_(node), at_(at), strict_unit_(strict_unit) {}

    ReadError fail(std::string message) const override;
    Read<bool> null() override;
    Read<bool> boolean() override;
    Read<std::uint64_t> unsigned_integer(std::uint64_t max, std::string_view expecting) override;
    Read<std::int64_t> signed_integer(std::int64_t min, std::int64_t max, std::string_view expecting) override;
    Read<double> real(std::string_view expecting) override;
    Read<std::string> string() override;
    Read<Value> value() override;
    ReadStatus skip() override;
    ReadStatus record(const RecordInfo& info, ReadFn read) override;
    ReadStatus list(ReadFn read) override;
    ReadStatus tuple(std::size_t size, std::string_view expecting, ReadFn read) override;
    ReadStatus tagged(const ChoiceInfo& info, ReadFn read) override;
    ReadStatus untagged(const ChoiceInfo& info, ReadFn read) override;
    ReadStatus keyed(const KeyedInfo& info, ReadFn read) override;

private:
    TreeSource at(const Value& node) const { return TreeSource(node, at_, strict_unit_); }
    std::unexpected<ReadError> invalid_type(std::string_view expecting) const;

    const Value& node_;
    const KeyPath& at_;
    bool strict_unit_;
};

// The position of `name` in `names`, or names.size().
std::size_t find_name(std::span<const std::string_view> names, std::string_view name);

}  // namespace quorlane::json
