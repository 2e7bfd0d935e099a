#pragma once
// The one table of algorithm kinds: for each alternative of `Algorithm`, in its order, the
// tag of its "type", the class name Python sees and whether it optimises several
// objectives. The reader's tags, the "not available" texts and the list of
// multi-objective classes in the one-objective refusal all read it, so that a new
// algorithm is one row here, checked against the variant at compile time.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "config/algorithm.hpp"

namespace quorlane::config {

struct AlgorithmKind {
    std::size_t index;  // of its alternative in `Algorithm`
    std::string_view tag;
    std::string_view name;
    bool multi_objective;
};

namespace algorithm_kinds_detail {

template <class T, std::size_t I = 0>
consteval std::size_t alternative_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Algorithm::variant>, T>)
        return I;
    else
        return alternative_index<T, I + 1>();
}

template <class T>
consteval AlgorithmKind kind(std::string_view tag, std::string_view name, bool multi_objective = false) {
    return AlgorithmKind{alternative_index<T>(), tag, name, multi_objective};
}

}  // namespace algorithm_kinds_detail

inline constexpr std::array algorithm_kinds = [] {
    using algorithm_kinds_detail::kind;
    namespace a = algorithm;
    constexpr bool several = true;
    return std::array{
        kind<Ga>("ga", "Ga"),
        kind<Neat>("neat", "Neat"),
        kind<De>("de", "De"),
        kind<a::Es>("es", "Es"),
        kind<a::Islands>("islands", "Islands"),
        kind<a::Cmaes>("cmaes", "Cmaes"),
        kind<a::Pso>("pso", "Pso"),
        kind<a::OpenEs>("open_es", "OpenEs"),
        kind<a::LocalSearch>("local_search", "LocalSearch"),
        kind<a::FirstOrder>("first_order", "FirstOrder"),
        kind<Bo>("bo", "Bo"),
        kind<a::NelderMead>("nelder_mead", "NelderMead"),
        kind<a::Mma>("mma", "Mma"),
        kind<a::Lbfgsb>("lbfgsb", "Lbfgsb"),
        kind<a::Continuation>("continuation", "Continuation"),
        kind<a::Nsga2>("nsga2", "Nsga2", several),
        kind<a::Nsga3>("nsga3", "Nsga3", several),
        kind<a::Spea2>("spea2", "Spea2", several),
        kind<a::Moead>("moead", "Moead", several),
        kind<a::SmsEmoa>("sms_emoa", "SmsEmoa", several),
    };
}();

// A tag's index is its alternative's: the reader picks the alternative by the tag's place.
static_assert(algorithm_kinds.size() == std::variant_size_v<Algorithm::variant>,
              "one row per alternative of Algorithm");
static_assert(
    [] {
        for (std::size_t i = 0; i < algorithm_kinds.size(); ++i)
            if (algorithm_kinds[i].index != i) return false;
        return true;
    }(),
    "the rows in the order of Algorithm's alternatives");

// The tags of "type", in the order of the alternatives.
consteval std::array<std::string_view, algorithm_kinds.size()> algorithm_tags() {
    std::array<std::string_view, algorithm_kinds.size()> tags{};
    for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = algorithm_kinds[i].tag;
    return tags;
}

constexpr const AlgorithmKind& kind_of(const Algorithm& algorithm) { return algorithm_kinds[algorithm.index()]; }

// The class name of alternative T: the name its record's messages show.
template <class T>
consteval std::string_view kind_name() {
    return algorithm_kinds[algorithm_kinds_detail::alternative_index<T>()].name;
}

}  // namespace quorlane::config
