#pragma once
// Reading and writing a description that is a kind code plus the record of the kind's
// shape, tagged by "type": shared by the single- and multi-objective descriptions, each
// of which passes its own tag list and the schema of each shape under a kind's name.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/schema.hpp"

namespace quorlane::problems::coded {

// The shape variant holding a default record of alternative `shape`.
template <class Shape, std::size_t... I>
Shape empty_record(std::size_t shape, std::index_sequence<I...>) {
    Shape out;
    (void)((shape == I ? (out.template emplace<I>(), true) : false) || ...);
    return out;
}

template <class Description, std::size_t N, class SchemaOf>
json::ReadStatus read(json::Source& source, std::string_view choice, const std::array<std::string_view, N>& tags,
                      Description& out, SchemaOf schema_of) {
    using Shape = decltype(out.data);
    return source.tagged(json::ChoiceInfo{choice, tags, N}, [&](std::size_t code, json::Source& s) -> json::ReadStatus {
        out.code = static_cast<decltype(out.code)>(code);
        const auto& kind = out.kind();
        out.data = empty_record<Shape>(static_cast<std::size_t>(kind.shape),
                                       std::make_index_sequence<std::variant_size_v<Shape>>{});
        return std::visit(
            [&](auto& record) {
                using R = std::remove_cvref_t<decltype(record)>;
                return json::read_as(s, record, schema_of(json::type<R>, kind.record));
            },
            out.data);
    });
}

template <class Description, class SchemaOf>
void write(json::Writer& writer, const Description& description, SchemaOf schema_of) {
    const auto& kind = description.kind();
    writer.begin_object();
    writer.key("type");
    writer.string(kind.tag);
    std::visit(
        [&](const auto& record) {
            using R = std::remove_cvref_t<decltype(record)>;
            json::detail::write_fields(writer, record, schema_of(json::type<R>, kind.record));
        },
        description.data);
    writer.end_object();
}

}  // namespace quorlane::problems::coded
