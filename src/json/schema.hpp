#pragma once
// Declarative JSON records and choices: a type says once how it is read and written, and
// json::read / json::to_json do the rest with the reading rules of the configuration
// (exact messages, positions, key paths). Heavy on templates: include it only in the
// translation units that read or write configurations, never in algorithm headers.
//
// Usage
// -----
// A type is described by a constexpr function `json_schema(json::type_t<T>)` declared in
// T's namespace (found by argument-dependent lookup), visible where T is read or written:
//
//   struct Stop { std::optional<std::uint64_t> generations; std::optional<double> target; };
//   constexpr auto json_schema(json::type_t<Stop>) {
//       return json::record<Stop>("Stop",                       // "struct Stop"
//                                 json::field("generations", &Stop::generations),
//                                 json::field("target", &Stop::target));
//   }
//
// Fields, in declaration order (which is also the positional form's order):
//   - a plain member is required; a std::optional member is optional (absent or null
//     leave it unset); json::field(k, &S::m, json::defaulted) makes a plain member optional,
//     keeping its initial value when the key is absent or null;
//   - json::usize names 64-bit unsigned integers "usize" instead of "u64" in messages
//     (it reaches into lists, pairs and optionals of the member);
//   - member types: bool, unsigned and signed integers (u16 / u32 / u64 / i64 by width),
//     double ("f64"), std::string, json::Value (any JSON, kept whole), std::optional,
//     std::vector (a list), std::pair ("a tuple of size 2"), std::tuple, std::array ("an
//     array of length N"), std::unique_ptr (for recursive descriptions), and every type
//     with a json_schema of its own.
//   - .skipping_unknown() on a record skips unknown keys instead of refusing them.
//
// Records of the kinds of a choice: json::variant_record<Es>("Algorithm", "Es", fields...)
// gives "struct variant Algorithm::Es"; an empty field list makes a fieldless kind.
//
// Choices are std::variant types, or structs deriving from one
// (`struct Algorithm : std::variant<Ga, Es> { using variant::variant; };`), the kinds in
// declaration order:
//   - json::tagged<Algorithm>("Algorithm", "ga", "es"): tagged by "type", one tag per kind;
//     each kind is read by its own record schema;
//   - json::untagged<DeStrategy>("DeStrategy"): kinds tried in order on the whole value;
//   - json::keyed<Op>(json::unit("Add"), json::newtype("User"), json::struct_kind("Uniform")):
//     a bare name or a one-member object (the kinds' own types hold their data).
// Named values are enums: json::names<Keep>("state", "point") maps name i to Keep(i).
// Anything else: json::custom<T>(read_fn, write_fn) with functions over json::Source and
// json::Writer; json::read_into(source, member) reads a described part from inside one,
// and source.fail(message) raises a message of one's own.
// To keep the instantiations of a large family in one translation unit, give the family's
// type a custom schema whose functions, defined there, hand over to its real description
// with json::read_as(source, out, description) and json::write_as(writer, value, description).
//
// Reading: json::read<Run>(text) reads the whole text (only white space may follow);
// json::read_first<T>(text) leaves what follows the first value unexamined;
// json::from_value<T>(value) reads from a value read as a whole. Each gives the value or
// one ReadError (message, line and column, key path). Writing: json::to_json(value) gives
// the compact text, keys in declaration order, tagged kinds with "type" first;
// json::to_json(value, KeyOrder::Bytes), and any writer made with that order, puts every
// record's keys ("type" among them) in ascending byte order instead.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/source.hpp"
#include "json/writer.hpp"

namespace quorlane::json {

template <class T>
struct type_t {
    using type = T;
};
template <class T>
inline constexpr type_t<T> type{};

// Field options.
struct Usize {};
inline constexpr Usize usize{};
struct Defaulted {};
inline constexpr Defaulted defaulted{};

namespace detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_pair : std::false_type {};
template <class A, class B> struct is_pair<std::pair<A, B>> : std::true_type {};
template <class T> struct is_tuple : std::false_type {};
template <class... A> struct is_tuple<std::tuple<A...>> : std::true_type {};
template <class T> struct is_array : std::false_type {};
template <class T, std::size_t N> struct is_array<std::array<T, N>> : std::true_type {};
template <class T> struct is_unique_ptr : std::false_type {};
template <class T> struct is_unique_ptr<std::unique_ptr<T>> : std::true_type {};

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);
template <class V>
using variant_base_t = decltype(variant_base(std::declval<const V&>()));

template <class T, bool Usize>
constexpr std::string_view integer_name() {
    if constexpr (std::is_unsigned_v<T>) {
        if constexpr (sizeof(T) == 1) return "u8";
        else if constexpr (sizeof(T) == 2) return "u16";
        else if constexpr (sizeof(T) == 4) return "u32";
        else return Usize ? "usize" : "u64";
    } else {
        if constexpr (sizeof(T) == 1) return "i8";
        else if constexpr (sizeof(T) == 2) return "i16";
        else if constexpr (sizeof(T) == 4) return "i32";
        else return "i64";
    }
}

}  // namespace detail

// ---- Declarations ----------------------------------------------------------------------

template <class S, class M, bool Usize>
struct Field {
    std::string_view key;
    M S::*member;
    bool keep_default;

    constexpr bool required() const { return !detail::is_optional<M>::value && !keep_default; }
};

template <class S, class M, class... Options>
constexpr auto field(std::string_view key, M S::*member, Options...) {
    constexpr bool as_usize = (std::is_same_v<Options, Usize> || ...);
    constexpr bool keep = (std::is_same_v<Options, Defaulted> || ...);
    return Field<S, M, as_usize>{key, member, keep};
}

template <class S, class... F>
struct Record {
    std::string_view choice;
    std::string_view name;
    bool skip_unknown = false;
    std::tuple<F...> fields;
    std::array<std::string_view, sizeof...(F)> keys;
    std::array<bool, sizeof...(F)> required;

    constexpr Record skipping_unknown() const {
        Record r = *this;
        r.skip_unknown = true;
        return r;
    }
    RecordInfo info() const { return RecordInfo{choice, name, keys, required, skip_unknown}; }
};

template <class S, class... F>
constexpr Record<S, F...> record(std::string_view name, F... fields) {
    return Record<S, F...>{{}, name, false, std::tuple<F...>(fields...), {fields.key...}, {fields.required()...}};
}

template <class S, class... F>
constexpr Record<S, F...> variant_record(std::string_view choice, std::string_view name, F... fields) {
    return Record<S, F...>{choice, name, false, std::tuple<F...>(fields...), {fields.key...}, {fields.required()...}};
}

template <class V, std::size_t N>
struct Tagged {
    std::string_view name;
    std::array<std::string_view, N> tags;

    ChoiceInfo info() const { return ChoiceInfo{name, tags, N}; }
};

template <class V, class... Tags>
constexpr Tagged<V, sizeof...(Tags)> tagged(std::string_view name, Tags... tags) {
    return Tagged<V, sizeof...(Tags)>{name, {std::string_view(tags)...}};
}

template <class V>
struct Untagged {
    std::string_view name;
};

template <class V>
constexpr Untagged<V> untagged(std::string_view name) {
    return Untagged<V>{name};
}

struct KeyedKind {
    std::string_view name;
    Data data;
};
constexpr KeyedKind unit(std::string_view name) { return {name, Data::Unit}; }
constexpr KeyedKind newtype(std::string_view name) { return {name, Data::Newtype}; }
constexpr KeyedKind struct_kind(std::string_view name) { return {name, Data::Struct}; }

template <class V, std::size_t N>
struct Keyed {
    std::array<std::string_view, N> names;
    std::array<Data, N> data;

    KeyedInfo info() const { return KeyedInfo{names, data}; }
};

template <class V, class... K>
constexpr Keyed<V, sizeof...(K)> keyed(K... kinds) {
    return Keyed<V, sizeof...(K)>{{kinds.name...}, {kinds.data...}};
}

template <class E, std::size_t N>
struct Names {
    std::array<std::string_view, N> names;

    KeyedInfo info() const { return KeyedInfo{names, {}}; }
};

template <class E, class... S>
constexpr Names<E, sizeof...(S)> names(S... list) {
    return Names<E, sizeof...(S)>{{std::string_view(list)...}};
}

template <class T>
struct Custom {
    ReadStatus (*read)(Source&, T&);
    void (*write)(Writer&, const T&);
};

template <class T>
constexpr Custom<T> custom(ReadStatus (*read)(Source&, T&), void (*write)(Writer&, const T&) = nullptr) {
    return Custom<T>{read, write};
}

// The schema of T, found by argument-dependent lookup.
template <class T>
inline constexpr auto schema_of = json_schema(type<T>);

// ---- Reading ---------------------------------------------------------------------------

template <class T, bool Usize = false>
ReadStatus read_into(Source& source, T& out);

namespace detail {

template <class T>
ReadStatus assign(Read<T>&& read, T& out) {
    if (!read) return std::unexpected(std::move(read.error()));
    out = std::move(*read);
    return {};
}

template <class S, class M, bool U>
ReadStatus read_field(Source& source, S& out, const Field<S, M, U>& f) {
    if (f.keep_default) {
        auto null = source.null();
        if (!null) return std::unexpected(std::move(null.error()));
        if (*null) return {};
    }
    return read_into<M, U>(source, out.*(f.member));
}

template <class S, class Fields, std::size_t... I>
ReadStatus read_field_at(Source& source, S& out, const Fields& fields, std::size_t index, std::index_sequence<I...>) {
    ReadStatus status;
    (void)((index == I ? (status = read_field(source, out, std::get<I>(fields)), true) : false) || ...);
    return status;
}

template <class T>
concept described = requires { json_schema(type<T>); };

template <class T>
ReadStatus read_data(Source& source, T& out, bool has_data) {
    // Types of unit kinds need no schema: they carry nothing.
    if constexpr (std::is_empty_v<T> && !described<T>) return {};
    else return has_data ? read_into(source, out) : ReadStatus{};
}

// Makes kind `kind` the variant's current alternative and reads it (not for Unit kinds).
template <class Base, class V, std::size_t... I>
ReadStatus read_kind(Source& source, V& out, std::size_t kind, bool has_data, std::index_sequence<I...>) {
    ReadStatus status;
    (void)((kind == I ? (status = read_data(source, out.template emplace<I>(), has_data), true) : false) || ...);
    return status;
}

template <class T, bool U, class Tuple, std::size_t... I>
ReadStatus read_tuple_at(Source& source, Tuple& out, std::size_t index, std::index_sequence<I...>) {
    ReadStatus status;
    (void)((index == I ? (status = read_into<std::tuple_element_t<I, Tuple>, U>(source, std::get<I>(out)), true)
                       : false) ||
           ...);
    return status;
}

template <class S, class... F>
ReadStatus read_with(Source& source, S& out, const Record<S, F...>& r) {
    return source.record(r.info(), [&](std::size_t index, Source& s) {
        return read_field_at(s, out, r.fields, index, std::index_sequence_for<F...>{});
    });
}

template <class V, std::size_t N>
ReadStatus read_with(Source& source, V& out, const Tagged<V, N>& t) {
    using Base = variant_base_t<V>;
    static_assert(std::variant_size_v<Base> == N, "one tag per kind");
    return source.tagged(t.info(), [&](std::size_t kind, Source& s) {
        return read_kind<Base>(s, out, kind, true, std::make_index_sequence<N>{});
    });
}

template <class V>
ReadStatus read_with(Source& source, V& out, const Untagged<V>& u) {
    using Base = variant_base_t<V>;
    constexpr std::size_t n = std::variant_size_v<Base>;
    return source.untagged(ChoiceInfo{u.name, {}, n}, [&](std::size_t kind, Source& s) {
        return read_kind<Base>(s, out, kind, true, std::make_index_sequence<n>{});
    });
}

template <class V, std::size_t N>
ReadStatus read_with(Source& source, V& out, const Keyed<V, N>& k) {
    using Base = variant_base_t<V>;
    static_assert(std::variant_size_v<Base> == N, "one name per kind");
    return source.keyed(k.info(), [&](std::size_t kind, Source& s) {
        return read_kind<Base>(s, out, kind, k.data[kind] != Data::Unit, std::make_index_sequence<N>{});
    });
}

template <class E, std::size_t N>
ReadStatus read_with(Source& source, E& out, const Names<E, N>& n) {
    return source.keyed(n.info(), [&](std::size_t kind, Source&) -> ReadStatus {
        out = static_cast<E>(kind);
        return {};
    });
}

template <class T>
ReadStatus read_with(Source& source, T& out, const Custom<T>& c) {
    return c.read(source, out);
}

}  // namespace detail

template <class T, bool U>
ReadStatus read_into(Source& source, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        return detail::assign(source.boolean(), out);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        auto v = source.unsigned_integer(std::numeric_limits<T>::max(), detail::integer_name<T, U>());
        if (!v) return std::unexpected(std::move(v.error()));
        out = static_cast<T>(*v);
        return {};
    } else if constexpr (std::is_integral_v<T>) {
        auto v = source.signed_integer(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                       detail::integer_name<T, U>());
        if (!v) return std::unexpected(std::move(v.error()));
        out = static_cast<T>(*v);
        return {};
    } else if constexpr (std::is_same_v<T, double>) {
        return detail::assign(source.real("f64"), out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return detail::assign(source.string(), out);
    } else if constexpr (std::is_same_v<T, Value>) {
        return detail::assign(source.value(), out);
    } else if constexpr (detail::is_optional<T>::value) {
        auto null = source.null();
        if (!null) return std::unexpected(std::move(null.error()));
        if (*null) {
            out.reset();
            return {};
        }
        return read_into<typename T::value_type, U>(source, out.emplace());
    } else if constexpr (detail::is_vector<T>::value) {
        out.clear();
        return source.list([&](std::size_t, Source& s) -> ReadStatus {
            typename T::value_type element{};
            if (auto status = read_into<typename T::value_type, U>(s, element); !status) return status;
            out.push_back(std::move(element));
            return {};
        });
    } else if constexpr (detail::is_pair<T>::value) {
        return source.tuple(2, "a tuple of size 2", [&](std::size_t i, Source& s) {
            return i == 0 ? read_into<typename T::first_type, U>(s, out.first)
                          : read_into<typename T::second_type, U>(s, out.second);
        });
    } else if constexpr (detail::is_tuple<T>::value) {
        constexpr std::size_t n = std::tuple_size_v<T>;
        const std::string expecting = "a tuple of size " + std::to_string(n);
        return source.tuple(n, expecting, [&](std::size_t i, Source& s) {
            return detail::read_tuple_at<T, U>(s, out, i, std::make_index_sequence<n>{});
        });
    } else if constexpr (detail::is_array<T>::value) {
        const std::string expecting = "an array of length " + std::to_string(out.size());
        return source.tuple(out.size(), expecting,
                            [&](std::size_t i, Source& s) { return read_into<typename T::value_type, U>(s, out[i]); });
    } else if constexpr (detail::is_unique_ptr<T>::value) {
        out = std::make_unique<typename T::element_type>();
        return read_into<typename T::element_type, U>(source, *out);
    } else {
        return detail::read_with(source, out, schema_of<T>);
    }
}

// Reads with a description given here instead of T's json_schema (see Usage).
template <class T, class Schema>
ReadStatus read_as(Source& source, T& out, const Schema& schema) {
    return detail::read_with(source, out, schema);
}

// The whole text as one T; only white space may follow it.
template <class T>
Read<T> read(std::string_view text) {
    T out{};
    if (auto s = read_text(text, true, [&](Source& source) { return read_into(source, out); }); !s)
        return std::unexpected(std::move(s.error()));
    return out;
}

// The first value of the text as a T; what follows it is not examined.
template <class T>
Read<T> read_first(std::string_view text) {
    T out{};
    if (auto s = read_text(text, false, [&](Source& source) { return read_into(source, out); }); !s)
        return std::unexpected(std::move(s.error()));
    return out;
}

// A T from a value read as a whole before; faults carry the key path `at`, no position.
template <class T>
Read<T> from_value(const Value& value, const KeyPath& at = {}) {
    T out{};
    if (auto s = read_value(value, at, [&](Source& source) { return read_into(source, out); }); !s)
        return std::unexpected(std::move(s.error()));
    return out;
}

// ---- Writing ---------------------------------------------------------------------------

template <class T>
void write_into(Writer& writer, const T& value);

namespace detail {

template <class S, class Fields, std::size_t... I>
void write_field_at(Writer& writer, const S& value, const Fields& fields, std::size_t index,
                    std::index_sequence<I...>) {
    (void)((index == I ? (writer.key(std::get<I>(fields).key), write_into(writer, value.*(std::get<I>(fields).member)),
                          true)
                       : false) ||
           ...);
}

// The members of a record; a tagged kind's tag goes with them as the member "type".
template <class S, class... F>
void write_fields(Writer& writer, const S& value, const Record<S, F...>& r,
                  std::optional<std::string_view> tag = std::nullopt) {
    constexpr std::size_t n = sizeof...(F);
    if (writer.key_order() == KeyOrder::Declared) {
        if (tag) {
            writer.key("type");
            writer.string(*tag);
        }
        std::apply([&](const auto&... f) { ((writer.key(f.key), write_into(writer, value.*(f.member))), ...); },
                   r.fields);
        return;
    }
    // Byte order: the fields by key, and the tag where "type" falls among them.
    std::array<std::size_t, n> order{};
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return r.keys[a] < r.keys[b]; });
    bool tag_written = !tag;
    for (const std::size_t i : order) {
        if (!tag_written && std::string_view("type") < r.keys[i]) {
            writer.key("type");
            writer.string(*tag);
            tag_written = true;
        }
        write_field_at(writer, value, r.fields, i, std::index_sequence_for<F...>{});
    }
    if (!tag_written) {
        writer.key("type");
        writer.string(*tag);
    }
}

template <class S, class... F>
void write_with(Writer& writer, const S& value, const Record<S, F...>& r) {
    writer.begin_object();
    write_fields(writer, value, r);
    writer.end_object();
}

template <class V, std::size_t N>
void write_with(Writer& writer, const V& value, const Tagged<V, N>& t) {
    const variant_base_t<V>& base = value;
    writer.begin_object();
    const std::string_view tag = t.tags[base.index()];
    std::visit(
        [&](const auto& kind) { write_fields(writer, kind, schema_of<std::remove_cvref_t<decltype(kind)>>, tag); },
        base);
    writer.end_object();
}

template <class V>
void write_with(Writer& writer, const V& value, const Untagged<V>&) {
    const variant_base_t<V>& base = value;
    std::visit([&](const auto& kind) { write_into(writer, kind); }, base);
}

template <class V, std::size_t N>
void write_with(Writer& writer, const V& value, const Keyed<V, N>& k) {
    const variant_base_t<V>& base = value;
    const std::size_t kind = base.index();
    if (k.data[kind] == Data::Unit) return writer.string(k.names[kind]);
    writer.begin_object();
    writer.key(k.names[kind]);
    std::visit(
        [&](const auto& data) {
            // Unit kinds were written as bare names above; an empty type left here is a
            // record without keys.
            if constexpr (std::is_empty_v<std::remove_cvref_t<decltype(data)>>) {
                writer.begin_object();
                writer.end_object();
            } else {
                write_into(writer, data);
            }
        },
        base);
    writer.end_object();
}

template <class E, std::size_t N>
void write_with(Writer& writer, const E& value, const Names<E, N>& n) {
    writer.string(n.names[static_cast<std::size_t>(value)]);
}

template <class T>
void write_with(Writer& writer, const T& value, const Custom<T>& c) {
    c.write(writer, value);
}

}  // namespace detail

template <class T>
void write_into(Writer& writer, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        writer.boolean(value);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        writer.unsigned_integer(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.signed_integer(value);
    } else if constexpr (std::is_same_v<T, double>) {
        writer.real(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.string(value);
    } else if constexpr (std::is_same_v<T, Value>) {
        writer.value(value);
    } else if constexpr (detail::is_optional<T>::value || detail::is_unique_ptr<T>::value) {
        if (value) write_into(writer, *value);
        else writer.null();
    } else if constexpr (detail::is_vector<T>::value || detail::is_array<T>::value) {
        writer.begin_array();
        for (const auto& element : value) write_into(writer, element);
        writer.end_array();
    } else if constexpr (detail::is_pair<T>::value || detail::is_tuple<T>::value) {
        writer.begin_array();
        std::apply([&](const auto&... element) { (write_into(writer, element), ...); }, value);
        writer.end_array();
    } else {
        detail::write_with(writer, value, schema_of<T>);
    }
}

// Writes with a description given here instead of T's json_schema (see Usage).
template <class T, class Schema>
void write_as(Writer& writer, const T& value, const Schema& schema) {
    detail::write_with(writer, value, schema);
}

// The compact text of a value, each record's keys in `order`.
template <class T>
std::string to_json(const T& value, KeyOrder order = KeyOrder::Declared) {
    Writer writer(order);
    write_into(writer, value);
    return writer.take();
}

}  // namespace quorlane::json
