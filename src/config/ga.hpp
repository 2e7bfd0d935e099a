#pragma once
// The settings of the genetic algorithm ("ga"). Unset settings get the run entry's
// defaults; the operators and the algorithm check the values when they are built.

#include <cstdint>
#include <optional>
#include <vector>

#include "config/crossover.hpp"
#include "config/gp.hpp"
#include "config/mutation.hpp"
#include "config/replacement.hpp"
#include "config/selection.hpp"

namespace quorlane::config {

struct Ga {
    std::uint64_t population_size = 0;
    std::optional<std::uint64_t> seed{};
    Select select{};
    Crossover crossover{};
    Mutate mutate{};
    std::optional<double> crossover_rate{};
    std::optional<double> mutation_rate{};
    std::optional<Scheme> scheme{};
    std::optional<bool> parallel_breeding{};
    // Trees of the first population of a "gp" run; an empty list is set, not unset.
    std::optional<std::vector<Tree>> initial_genomes{};
    friend bool operator==(const Ga&, const Ga&) = default;
};

}  // namespace quorlane::config
