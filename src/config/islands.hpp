#pragma once
// The settings of the island model ("islands"): one algorithm record per island and the
// migration between them. Which members the model takes is its own check.

#include <cstdint>
#include <optional>
#include <vector>

#include "config/enums.hpp"

namespace quorlane::config {

struct Algorithm;

namespace algorithm {

// Compared in config/algorithm.cpp, where Algorithm is complete.
struct Islands {
    // No initializer: one would make clang instantiate the vector while Algorithm is
    // incomplete; an empty vector is the default all the same.
    std::vector<Algorithm> islands;
    std::optional<Topology> topology{};
    std::optional<std::uint64_t> interval{};  // generations between migrations
    std::optional<std::uint64_t> migrants{};  // sent by each island
    std::optional<std::uint64_t> seed{};
};

}  // namespace algorithm

}  // namespace quorlane::config
