/*
 * Turns network descriptions into JSON and back, and into networks ready to use. Whole texts and
 * descriptions nested in other records take the same path, through the custom schema of
 * config/network_reading.hpp to the tagged description here. Reading does not check sizes, so a
 * description that reads well can still be refused by build.
 */
#include "config/network.hpp"

#include <utility>

#include "config/network_reading.hpp"
#include "config/reading.hpp"

namespace quorlane::config {

namespace {

constexpr auto network_config_schema = json::tagged<NetworkConfig>("NetworkConfig", "mlp", "elman");

}  // namespace

constexpr auto json_schema(json::type_t<MlpConfig>) {
    return json::variant_record<MlpConfig>(
        "NetworkConfig", "Mlp", json::field("layers", &MlpConfig::layers, json::usize),
        json::field("activation", &MlpConfig::activation),
        json::field("output_activation", &MlpConfig::output_activation), json::field("bias", &MlpConfig::bias));
}

constexpr auto json_schema(json::type_t<ElmanConfig>) {
    return json::variant_record<ElmanConfig>(
        "NetworkConfig", "Elman", json::field("inputs", &ElmanConfig::inputs, json::usize),
        json::field("hidden", &ElmanConfig::hidden, json::usize),
        json::field("outputs", &ElmanConfig::outputs, json::usize),
        json::field("activation", &ElmanConfig::activation),
        json::field("output_activation", &ElmanConfig::output_activation), json::field("bias", &ElmanConfig::bias));
}

json::ReadStatus read_network_config(json::Source& source, NetworkConfig& out) {
    return json::read_as(source, out, network_config_schema);
}

void write_network_config(json::Writer& writer, const NetworkConfig& value) {
    json::write_as(writer, value, network_config_schema);
}

json::Read<NetworkConfig> NetworkConfig::from_json(std::string_view text) { return json::read<NetworkConfig>(text); }

std::string NetworkConfig::to_json() const { return json::to_json(*this); }

std::expected<nn::FixedNetwork, std::string> NetworkConfig::build() const {
    // Shared ending for both kinds. create takes only the sizes and the hidden activation, so bias
    // and output activation are set afterwards, and only once create has succeeded; a refusal is
    // reduced to its message text.
    auto built = [](auto network, const auto& config) -> std::expected<nn::FixedNetwork, std::string> {
        if (!network) return std::unexpected(network.error().message());
        network->bias = config.bias;
        network->output_activation = config.output_activation;
        return nn::FixedNetwork(std::move(*network));
    };
    // With two alternatives, whatever is not an MlpConfig must be an ElmanConfig. A third kind
    // would need its own branch before the std::get, which would otherwise throw.
    if (const auto* mlp = std::get_if<MlpConfig>(this)) return built(nn::Mlp::create(mlp->layers, mlp->activation), *mlp);
    const auto& elman = std::get<ElmanConfig>(*this);
    return built(nn::Elman::create(elman.inputs, elman.hidden, elman.outputs, elman.activation), elman);
}

}  // namespace quorlane::config
