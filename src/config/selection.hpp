#pragma once
// The parent selection of the genetic algorithm ("select"): one of nine kinds, chosen by
// "type". Values are kept as read; the selection operator checks them when it is built.

#include <cstdint>
#include <optional>
#include <variant>

#include "config/box.hpp"

namespace quorlane::config {

struct Select;

namespace select {

struct Tournament {
    std::uint64_t size = 0;
    friend bool operator==(const Tournament&, const Tournament&) = default;
};
struct Rank {
    double pressure = 0;
    friend bool operator==(const Rank&, const Rank&) = default;
};
struct Roulette {
    friend bool operator==(const Roulette&, const Roulette&) = default;
};
struct StochasticUniversalSampling {
    friend bool operator==(const StochasticUniversalSampling&, const StochasticUniversalSampling&) = default;
};
struct Truncation {
    double fraction = 0;
    friend bool operator==(const Truncation&, const Truncation&) = default;
};
struct Random {
    friend bool operator==(const Random&, const Random&) = default;
};
struct LexicographicTournament {
    std::uint64_t size = 0;
    std::optional<double> bucket_ratio{};
    friend bool operator==(const LexicographicTournament&, const LexicographicTournament&) = default;
};
struct DoubleTournament {
    std::uint64_t fitness_size = 0;
    double parsimony = 0;
    bool size_first = false;
    friend bool operator==(const DoubleTournament&, const DoubleTournament&) = default;
};
// Compared in config/selection.cpp, where Select is complete.
struct Tarpeian {
    Box<Select> select{};
    double rate = 0;
};

}  // namespace select

// Kinds in the order of their tags: "tournament", "rank", "roulette",
// "stochastic_universal_sampling", "truncation", "random", "lexicographic_tournament",
// "double_tournament", "tarpeian".
struct Select
    : std::variant<select::Tournament, select::Rank, select::Roulette, select::StochasticUniversalSampling,
                   select::Truncation, select::Random, select::LexicographicTournament, select::DoubleTournament,
                   select::Tarpeian> {
    using variant::variant;
};

namespace select {
bool operator==(const Tarpeian& a, const Tarpeian& b);
}  // namespace select

}  // namespace quorlane::config
