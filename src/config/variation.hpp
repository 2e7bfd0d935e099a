#pragma once
// How the multi-objective algorithms make offspring ("variation"): the crossover, the
// mutation, their rates and whether offspring that repeat a genome are rejected. Unset
// rates and duplicate elimination get the run entry's defaults.

#include <optional>

#include "config/crossover.hpp"
#include "config/mutation.hpp"

namespace quorlane::config {

struct Variation {
    Crossover crossover{};
    Mutate mutate{};
    std::optional<double> crossover_rate{};
    std::optional<double> mutation_rate{};
    std::optional<bool> eliminate_duplicates{};
    friend bool operator==(const Variation&, const Variation&) = default;
};

}  // namespace quorlane::config
