#pragma once
// The settings of particle swarm optimisation ("pso"); every key is optional. The inertia,
// accelerations and velocity limit are the run entry's, not the configuration's.

#include <cstdint>
#include <optional>

namespace quorlane::config::algorithm {

struct Pso {
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};
    // Neighbours on each side of a particle of a ring; unset, the swarm is one neighbourhood.
    std::optional<std::uint64_t> ring{};
    friend bool operator==(const Pso&, const Pso&) = default;
};

}  // namespace quorlane::config::algorithm
