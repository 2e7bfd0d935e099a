#pragma once
// The description of a fixed-topology network: a multilayer perceptron ("mlp") or an
// Elman network ("elman"), tagged by "type". The reader checks shapes and value kinds
// only; the sizes are checked when the network is built.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/enums.hpp"
#include "json/read_error.hpp"
#include "nn/fixed.hpp"

namespace quorlane::config {

struct MlpConfig {
    std::vector<std::uint64_t> layers;  // input layer first
    Activation activation = Activation::Identity;
    Activation output_activation = Activation::Identity;
    bool bias = false;
    friend bool operator==(const MlpConfig&, const MlpConfig&) = default;
};

struct ElmanConfig {
    std::uint64_t inputs = 0;
    std::uint64_t hidden = 0;
    std::uint64_t outputs = 0;
    Activation activation = Activation::Identity;
    Activation output_activation = Activation::Identity;
    bool bias = false;
    friend bool operator==(const ElmanConfig&, const ElmanConfig&) = default;
};

struct NetworkConfig : std::variant<MlpConfig, ElmanConfig> {
    using variant::variant;
    using Mlp = MlpConfig;
    using Elman = ElmanConfig;

    // The whole text (only white space may follow), key paths tracked.
    static json::Read<NetworkConfig> from_json(std::string_view text);
    std::string to_json() const;
    // Checks the sizes; a refusal is the error's display text.
    std::expected<nn::FixedNetwork, std::string> build() const;
};

}  // namespace quorlane::config
