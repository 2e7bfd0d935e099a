#pragma once
// The two archives a saved state's field list is driven by (core/fields.hpp): one
// writes each named field to the payload, the other reads each back into the state,
// in the same order, so that one list says both directions.
//
// A field's saved form follows from its C++ type:
//   bool                      a bool byte
//   enumeration               its index as a varint, read back no higher than
//                             saved_last(E) (declared beside the enumeration)
//   std::uint64_t             a varint of 64-bit width; std::uint32_t of 32-bit width
//   std::int64_t              a zigzag varint
//   double                    8 bytes little-endian
//   std::vector<double>       a count, then the values
//   std::vector<T>, deque<T>  a count, then each element in its own form
//   std::optional<T>          an option tag, then the value when present
//   std::pair<T, U>           both in order
//   a type with a Record<T>   that record (checkpoint/records.hpp)
//   std::variant<...>         the alternative's index, then the alternative; the
//                             declared order of the alternatives is the saved one
//                             (also for a type derived from a std::variant)
//   a struct with fields()    its fields, in its list's order
//   a saved algorithm         its codec (the islands of an island model)
// and the tags of core/fields.hpp choose another form at a field.
//
// The reading archive keeps the first PayloadError and reads nothing after it. Both
// count the fields named at the top of the list (not those of nested structs), so a
// test can hold the list to the state it saves.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "checkpoint/payload.hpp"
#include "checkpoint/records.hpp"
#include "checkpoint/saved.hpp"
#include "core/fields.hpp"

namespace quorlane::checkpoint {

namespace archive_detail {

template <class T, template <class...> class Template>
inline constexpr bool is_a = false;
template <template <class...> class Template, class... Args>
inline constexpr bool is_a<Template<Args...>, Template> = true;

// The std::variant a type is or derives from.
template <class... Alternatives>
std::variant<Alternatives...> variant_base(const std::variant<Alternatives...>&);

template <class T>
concept VariantLike = requires(const T& value) { variant_base(value); };

template <class T>
using VariantOf = decltype(variant_base(std::declval<const T&>()));

template <class T, class Archive>
concept HasFields = requires(T& t, Archive& ar) { t.fields(ar); };

template <class T>
concept HasRecord = requires(PayloadWriter& out, const T& value) { Record<T>::put(out, value); };

// An algorithm saved inside another's state (an island of an island model).
template <class T>
concept HasCodec = requires(PayloadWriter& out, PayloadReader& in, const T& value) {
    Codec<T>::encode(out, value);
    Codec<T>::decode(in);
};

}  // namespace archive_detail

class WriteArchive {
public:
    explicit WriteArchive(PayloadWriter& out) : out_(out) {}

    template <class... Fields>
    void operator()(Fields&&... fields) {
        if (depth_ == 0) count_ += sizeof...(Fields);
        (put(fields), ...);
    }

    // The fields named at the top of the list so far.
    std::size_t count() const { return count_; }

private:
    template <class T>
    void put(const T& value) {
        using namespace archive_detail;
        if constexpr (std::is_same_v<T, bool>) {
            out_.put_bool(value);
        } else if constexpr (std::is_enum_v<T>) {
            out_.put_variant(static_cast<std::uint32_t>(value));
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t>) {
            out_.put_varint(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            out_.put_zigzag(value);
        } else if constexpr (std::is_same_v<T, double>) {
            out_.put_f64(value);
        } else if constexpr (is_a<T, core::Choice>) {
            out_.put_variant(value.value ? 1 : 0);
        } else if constexpr (is_a<T, core::Narrow>) {
            out_.put_varint(value.value);
        } else if constexpr (is_a<T, core::Indexed>) {
            out_.put_variant(value.value ? 1 : 0);
            if (value.value) put(*value.value);
        } else if constexpr (is_a<T, core::PermutationGenome>) {
            Record<Permutation::Genome>::put(out_, value.value);
        } else if constexpr (is_a<T, core::KeptIf>) {
            out_.put_option(value.kept);
            if (value.kept) put(value.value);
        } else if constexpr (is_a<T, core::Flags>) {
            out_.put_seq(value.value.size());
            for (auto flag : value.value) out_.put_bool(flag != 0);
        } else if constexpr (is_a<T, core::When>) {
            if (value.on) put(value.field);
        } else if constexpr (is_a<T, core::Index>) {
            out_.put_variant(static_cast<std::uint32_t>(value.value));
        } else if constexpr (is_a<T, core::Single>) {
            out_.put_seq(1);
            put(value.value);
        } else if constexpr (is_a<T, core::OptionalChoice>) {
            out_.put_option(value.value.has_value());
            if (value.value) out_.put_variant(*value.value ? 1 : 0);
        } else if constexpr (is_a<T, core::Genomes>) {
            using Genome = typename std::remove_cvref_t<decltype(value.value)>::value_type;
            out_.put_seq(value.value.size());
            for (const Genome& genome : value.value) Record<Genome>::put(out_, genome);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
            out_.put_f64_seq(value);
        } else if constexpr (is_a<T, std::optional>) {
            out_.put_option(value.has_value());
            if (value) put(*value);
        } else if constexpr (is_a<T, std::vector> || is_a<T, std::deque>) {
            out_.put_seq(value.size());
            for (const typename T::value_type& element : value) put(element);
        } else if constexpr (is_a<T, std::pair>) {
            put(value.first);
            put(value.second);
        } else if constexpr (HasRecord<T>) {
            Record<T>::put(out_, value);
        } else if constexpr (VariantLike<T>) {
            out_.put_variant(static_cast<std::uint32_t>(value.index()));
            std::visit([this](const auto& alternative) { put(alternative); }, static_cast<const VariantOf<T>&>(value));
        } else if constexpr (HasFields<T, WriteArchive>) {
            // Writing never changes the state; the one list serves both directions.
            ++depth_;
            const_cast<T&>(value).fields(*this);
            --depth_;
        } else {
            static_assert(HasCodec<T>, "a field type needs a saved form");
            Codec<T>::encode(out_, value);
        }
    }

    PayloadWriter& out_;
    std::size_t count_ = 0;
    int depth_ = 0;
};

class ReadArchive {
public:
    explicit ReadArchive(PayloadReader& in) : in_(in) {}

    template <class... Fields>
    void operator()(Fields&&... fields) {
        if (depth_ == 0) count_ += sizeof...(Fields);
        (take_into(std::forward<Fields>(fields)), ...);
    }

    // The first failure, after which nothing more was read.
    const std::optional<PayloadError>& error() const { return error_; }
    std::size_t count() const { return count_; }

private:
    template <class T>
    void take_into(T& field) {
        if (error_) return;
        Decoded<T> value = take<T>();
        if (!value) {
            error_ = value.error();
            return;
        }
        field = std::move(*value);
    }

    template <class B>
    void take_into(core::Choice<B> tag) {
        if (error_) return;
        auto value = take_choice(in_);
        if (!value) error_ = value.error();
        else tag.value = *value;
    }

    template <class U>
    void take_into(core::Narrow<U> tag) {
        if (error_) return;
        auto value = in_.take_varint(Width::U32);
        if (!value) error_ = value.error();
        else tag.value = static_cast<U>(*value);
    }

    template <class O>
    void take_into(core::Indexed<O> tag) {
        if (error_) return;
        auto index = in_.take_variant();
        if (!index) {
            error_ = index.error();
            return;
        }
        if (*index > 1) {
            error_ = PayloadError::RecordRejected;
            return;
        }
        if (*index == 0) {
            tag.value.reset();
            return;
        }
        auto value = take<typename O::value_type>();
        if (!value) error_ = value.error();
        else tag.value = std::move(*value);
    }

    template <class G>
    void take_into(core::PermutationGenome<G> tag) {
        if (error_) return;
        auto value = Record<Permutation::Genome>::take(in_);
        if (!value) error_ = value.error();
        else tag.value = std::move(*value);
    }

    template <class B, class T>
    void take_into(core::KeptIf<B, T> tag) {
        if (error_) return;
        auto kept = in_.take_option();
        if (!kept) {
            error_ = kept.error();
            return;
        }
        tag.kept = *kept;
        tag.value = T{};
        if (*kept) take_into(tag.value);
    }

    template <class L>
    void take_into(core::Flags<L> tag) {
        if (error_) return;
        L out;
        auto ok = in_.take_seq_into(out, [](PayloadReader& r) -> Decoded<typename L::value_type> {
            auto bit = r.take_bool();
            if (!bit) return reject(bit.error());
            return static_cast<typename L::value_type>(*bit ? 1 : 0);
        });
        if (!ok) error_ = ok.error();
        else tag.value = std::move(out);
    }

    template <class F>
    void take_into(core::When<F> tag) {
        if (tag.on) take_into(std::forward<F>(tag.field));
    }

    template <class I>
    void take_into(core::Index<I> tag) {
        if (error_) return;
        auto index = in_.take_variant();
        if (!index) error_ = index.error();
        else if (*index > tag.last) error_ = PayloadError::RecordRejected;
        else tag.value = static_cast<I>(*index);
    }

    template <class T>
    void take_into(core::Single<T> tag) {
        if (error_) return;
        auto count = in_.take_seq();
        if (!count) {
            error_ = count.error();
            return;
        }
        // Every listed value is read before the count is judged, as a list is.
        for (std::uint64_t i = 0; i < *count && !error_; ++i) {
            if (i == 0) {
                take_into(tag.value);
                continue;
            }
            auto extra = take<T>();
            if (!extra) error_ = extra.error();
        }
        if (!error_ && *count != 1) error_ = PayloadError::RecordRejected;
    }

    template <class O>
    void take_into(core::OptionalChoice<O> tag) {
        if (error_) return;
        auto present = in_.take_option();
        if (!present) {
            error_ = present.error();
            return;
        }
        if (!*present) {
            tag.value.reset();
            return;
        }
        auto value = take_choice(in_);
        if (!value) error_ = value.error();
        else tag.value = *value;
    }

    template <class L>
    void take_into(core::Genomes<L> tag) {
        if (error_) return;
        using Genome = typename L::value_type;
        auto count = in_.take_seq();
        if (!count) {
            error_ = count.error();
            return;
        }
        L out;
        for (std::uint64_t i = 0; i < *count; ++i) {
            auto genome = Record<Genome>::take(in_);
            if (!genome) {
                error_ = genome.error();
                return;
            }
            out.push_back(std::move(*genome));
        }
        tag.value = std::move(out);
    }

    template <class T>
    Decoded<T> take() {
        using namespace archive_detail;
        if constexpr (std::is_same_v<T, bool>) {
            return in_.take_bool();
        } else if constexpr (std::is_enum_v<T>) {
            auto index = in_.take_variant();
            if (!index) return reject(index.error());
            if (*index > static_cast<std::uint32_t>(saved_last(T{}))) return reject();
            return static_cast<T>(*index);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            return in_.take_varint(Width::U64);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            auto value = in_.take_varint(Width::U32);
            if (!value) return reject(value.error());
            return static_cast<std::uint32_t>(*value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return in_.take_zigzag();
        } else if constexpr (std::is_same_v<T, double>) {
            return in_.take_f64();
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
            return in_.take_f64_seq();
        } else if constexpr (is_a<T, std::optional>) {
            auto present = in_.take_option();
            if (!present) return reject(present.error());
            if (!*present) return T{};
            auto value = take<typename T::value_type>();
            if (!value) return reject(value.error());
            return T(std::move(*value));
        } else if constexpr (is_a<T, std::vector>) {
            T out;
            auto ok = in_.take_seq_into(out, [this](PayloadReader&) { return take<typename T::value_type>(); });
            if (!ok) return reject(ok.error());
            return out;
        } else if constexpr (is_a<T, std::deque>) {
            auto count = in_.take_seq();
            if (!count) return reject(count.error());
            T out;
            for (std::uint64_t i = 0; i < *count; ++i) {
                auto element = take<typename T::value_type>();
                if (!element) return reject(element.error());
                out.push_back(std::move(*element));
            }
            return out;
        } else if constexpr (is_a<T, std::pair>) {
            auto first = take<typename T::first_type>();
            if (!first) return reject(first.error());
            auto second = take<typename T::second_type>();
            if (!second) return reject(second.error());
            return T(std::move(*first), std::move(*second));
        } else if constexpr (HasRecord<T>) {
            return Record<T>::take(in_);
        } else if constexpr (VariantLike<T>) {
            constexpr std::size_t size = std::variant_size_v<VariantOf<T>>;
            auto index = in_.take_variant();
            if (!index) return reject(index.error());
            if (*index >= size) return reject();
            return take_alternative<T, VariantOf<T>>(*index, std::make_index_sequence<size>{});
        } else if constexpr (HasFields<T, ReadArchive>) {
            T value{};
            ++depth_;
            value.fields(*this);
            --depth_;
            if (error_) return reject(*error_);
            return value;
        } else {
            static_assert(HasCodec<T>, "a field type needs a saved form");
            return Codec<T>::decode(in_);
        }
    }

    template <class T, class V, std::size_t... I>
    Decoded<T> take_alternative(std::uint32_t index, std::index_sequence<I...>) {
        Decoded<T> out = reject();
        ((index == I ? (void)(out = take_as<T, std::variant_alternative_t<I, V>>()) : (void)0), ...);
        return out;
    }

    template <class V, class Alternative>
    Decoded<V> take_as() {
        auto value = take<Alternative>();
        if (!value) return reject(value.error());
        return V(std::in_place_type<Alternative>, std::move(*value));
    }

    PayloadReader& in_;
    std::optional<PayloadError> error_;
    std::size_t count_ = 0;
    int depth_ = 0;
};

// Appends the state's fields, in its list's order.
template <class State>
void write_fields(PayloadWriter& out, const State& state) {
    WriteArchive ar(out);
    const_cast<State&>(state).fields(ar);
}

// Reads the state's fields into `state`, in its list's order; the first failure.
template <class State>
DecodeStatus read_fields(PayloadReader& in, State& state) {
    ReadArchive ar(in);
    state.fields(ar);
    if (ar.error()) return reject(*ar.error());
    return {};
}

}  // namespace quorlane::checkpoint
