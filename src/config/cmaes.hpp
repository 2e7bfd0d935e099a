#pragma once
// The settings of CMA-ES ("cmaes"); every key is optional.

#include <cstdint>
#include <optional>

#include "config/enums.hpp"

namespace quorlane::config::algorithm {

struct Cmaes {
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};
    std::optional<CmaesRestarts> restarts{};
    std::optional<double> initial_step{};
    std::optional<Covariance> covariance{};
    std::optional<double> min_step{};
    friend bool operator==(const Cmaes&, const Cmaes&) = default;
};

}  // namespace quorlane::config::algorithm
