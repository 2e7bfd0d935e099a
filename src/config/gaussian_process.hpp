#pragma once
// The description of a Gaussian-process model given to the Python class: the genes'
// bounds, the kernel, the noise, how to learn the hyperparameters or, instead, the
// hyperparameters to use (in the user's units).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "config/bo.hpp"
#include "config/enums.hpp"
#include "json/read_error.hpp"

namespace quorlane::config {

struct GivenHyperparameters {
    double mean = 0;
    std::vector<double> length_scales;
    double signal_variance = 0;
    double noise_variance = 0;
    friend bool operator==(const GivenHyperparameters&, const GivenHyperparameters&) = default;
};

struct Description {
    std::vector<std::pair<double, double>> bounds;
    Kernel kernel = Kernel::Matern52;
    NoiseConfig noise;
    std::uint64_t starts = 0;
    std::uint64_t seed = 0;
    std::optional<GivenHyperparameters> hyperparameters;
    friend bool operator==(const Description&, const Description&) = default;

    // The whole text as one description (only white space may follow it).
    static json::Read<Description> visit(std::string_view text);
};

}  // namespace quorlane::config
