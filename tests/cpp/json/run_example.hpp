#pragma once
// A worked example of declaring records and choices: a small run configuration with a
// tagged genome, a tagged algorithm whose kinds nest further choices (an optional tagged
// decomposition, an untagged strategy, a list of algorithms), a list of named objectives
// and a record of optional stop conditions.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/schema.hpp"

namespace quorlane::json::example {

// Named values are enums; the names map to the enumerators in order.
enum class Objective : std::uint8_t { Maximize, Minimize };
constexpr auto json_schema(type_t<Objective>) { return names<Objective>("maximize", "minimize"); }

enum class Keep : std::uint8_t { State, Point };
constexpr auto json_schema(type_t<Keep>) { return names<Keep>("state", "point"); }

// A plain record whose keys are all optional.
struct Stop {
    std::optional<std::uint64_t> generations;
    std::optional<std::uint64_t> evaluations;
    std::optional<double> target;
    std::optional<double> seconds;
    std::optional<std::uint64_t> stagnation;
    friend bool operator==(const Stop&, const Stop&) = default;
};
constexpr auto json_schema(type_t<Stop>) {
    return record<Stop>("Stop", field("generations", &Stop::generations), field("evaluations", &Stop::evaluations),
                        field("target", &Stop::target), field("seconds", &Stop::seconds),
                        field("stagnation", &Stop::stagnation));
}

// A tagged choice whose kinds are records declared inside it.
struct Binary {
    std::uint64_t length = 0;
    friend bool operator==(const Binary&, const Binary&) = default;
};
struct Real {
    std::vector<std::pair<double, double>> bounds;
    friend bool operator==(const Real&, const Real&) = default;
};
struct Genome : std::variant<Binary, Real> {
    using variant::variant;
};
constexpr auto json_schema(type_t<Binary>) { return variant_record<Binary>("Genome", "Binary", field("length", &Binary::length, usize)); }
constexpr auto json_schema(type_t<Real>) { return variant_record<Real>("Genome", "Real", field("bounds", &Real::bounds)); }
constexpr auto json_schema(type_t<Genome>) { return tagged<Genome>("Genome", "binary", "real"); }

// A tagged choice with a fieldless kind.
struct Tchebycheff {
    friend bool operator==(const Tchebycheff&, const Tchebycheff&) = default;
};
struct Pbi {
    double theta = 0;
    friend bool operator==(const Pbi&, const Pbi&) = default;
};
struct Decomposition : std::variant<Tchebycheff, Pbi> {
    using variant::variant;
};
constexpr auto json_schema(type_t<Tchebycheff>) { return variant_record<Tchebycheff>("Decomposition", "Tchebycheff"); }
constexpr auto json_schema(type_t<Pbi>) { return variant_record<Pbi>("Decomposition", "Pbi", field("theta", &Pbi::theta)); }
constexpr auto json_schema(type_t<Decomposition>) { return tagged<Decomposition>("Decomposition", "tchebycheff", "pbi"); }

// An untagged choice: a named value first, then two records with different keys.
enum class StrategyName : std::uint8_t { Rand1, Best1 };
constexpr auto json_schema(type_t<StrategyName>) { return names<StrategyName>("rand1", "best1"); }
struct CurrentToPBest {
    double p = 0;
    double archive = 0;
    friend bool operator==(const CurrentToPBest&, const CurrentToPBest&) = default;
};
struct CurrentToPBestRandomP {
    double max_p = 0;
    double archive = 0;
    friend bool operator==(const CurrentToPBestRandomP&, const CurrentToPBestRandomP&) = default;
};
struct Strategy : std::variant<StrategyName, CurrentToPBest, CurrentToPBestRandomP> {
    using variant::variant;
};
constexpr auto json_schema(type_t<CurrentToPBest>) {
    return record<CurrentToPBest>("CurrentToPBest", field("p", &CurrentToPBest::p), field("archive", &CurrentToPBest::archive));
}
constexpr auto json_schema(type_t<CurrentToPBestRandomP>) {
    return record<CurrentToPBestRandomP>("CurrentToPBestRandomP", field("max_p", &CurrentToPBestRandomP::max_p),
                                         field("archive", &CurrentToPBestRandomP::archive));
}
constexpr auto json_schema(type_t<Strategy>) { return untagged<Strategy>("Strategy"); }

// The algorithm choice: kinds with nested choices, and a kind holding a list of the choice itself.
struct Es {
    std::uint64_t parents = 0;
    std::uint64_t offspring = 0;
    std::optional<Keep> keep;
    friend bool operator==(const Es&, const Es&) = default;
};
struct Algorithm;
struct Islands {
    std::vector<Algorithm> islands;
    std::optional<std::uint64_t> seed;
    friend bool operator==(const Islands&, const Islands&);
};
struct Moead {
    std::optional<Decomposition> decomposition;
    std::uint64_t neighbours = 20;  // stored default
    friend bool operator==(const Moead&, const Moead&) = default;
};
struct De {
    std::optional<std::uint64_t> population_size;
    std::optional<Strategy> strategy;
    std::optional<bool> parallel_breeding;
    friend bool operator==(const De&, const De&) = default;
};
struct Algorithm : std::variant<Es, Islands, Moead, De> {
    using variant::variant;
};
inline bool operator==(const Islands& a, const Islands& b) { return a.islands == b.islands && a.seed == b.seed; }

constexpr auto json_schema(type_t<Es>) {
    return variant_record<Es>("Algorithm", "Es", field("parents", &Es::parents, usize),
                              field("offspring", &Es::offspring, usize), field("keep", &Es::keep));
}
constexpr auto json_schema(type_t<Islands>) {
    return variant_record<Islands>("Algorithm", "Islands", field("islands", &Islands::islands),
                                   field("seed", &Islands::seed));
}
constexpr auto json_schema(type_t<Moead>) {
    return variant_record<Moead>("Algorithm", "Moead", field("decomposition", &Moead::decomposition),
                                 field("neighbours", &Moead::neighbours, usize, defaulted));
}
constexpr auto json_schema(type_t<De>) {
    return record<De>("De", field("population_size", &De::population_size, usize), field("strategy", &De::strategy),
                      field("parallel_breeding", &De::parallel_breeding));
}
constexpr auto json_schema(type_t<Algorithm>) { return tagged<Algorithm>("Algorithm", "es", "islands", "moead", "de"); }

// The whole configuration.
struct Run {
    Genome genome;
    Algorithm algorithm;
    std::vector<Objective> objectives;
    Stop stop;
    friend bool operator==(const Run&, const Run&) = default;
};
constexpr auto json_schema(type_t<Run>) {
    return record<Run>("Run", field("genome", &Run::genome), field("algorithm", &Run::algorithm),
                       field("objectives", &Run::objectives), field("stop", &Run::stop));
}

}  // namespace quorlane::json::example
