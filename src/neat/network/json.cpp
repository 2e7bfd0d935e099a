/*
 * Turns a NEAT network into JSON text and back by way of NetworkText, a mirror of the network
 * whose nodes hold an ActivationName. Writing fills the mirror with text_of and hands it to the
 * json code; reading parses into the mirror and carries its fields over to a NeatNetwork. Nodes
 * and genes keep the order they have in the text, and it is compilation that checks the node ids.
 */
#include "neat/network/json.hpp"

#include "json/schema.hpp"

namespace quorlane::neat {

namespace {

// The network text names activations in their own spelling, unlike the run configuration,
// so they are read through an enum of this unit.
enum class ActivationName : std::uint8_t { Identity, Tanh, Sigmoid, Relu, SteepSigmoid };

struct NodeText {
    std::uint32_t id = 0;
    NodeKind kind = NodeKind::Input;
    ActivationName activation = ActivationName::Identity;
};

// Only nodes need a text type of their own; connections hold no activation, so the genes are used
// as they are.
struct NetworkText {
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    std::vector<NodeText> nodes;
    std::vector<ConnectionGene> connections;
};

// The names follow the order of the enumerators, so a change to the enum has to be made here as
// well.
constexpr auto json_schema(json::type_t<ActivationName>) {
    return json::names<ActivationName>("Identity", "Tanh", "Sigmoid", "Relu", "SteepSigmoid");
}

constexpr auto json_schema(json::type_t<NodeText>) {
    return json::record<NodeText>("NodeGene", json::field("id", &NodeText::id), json::field("kind", &NodeText::kind),
                                  json::field("activation", &NodeText::activation))
        .skipping_unknown();
}

constexpr auto json_schema(json::type_t<NetworkText>) {
    return json::record<NetworkText>("Network", json::field("inputs", &NetworkText::inputs),
                                     json::field("outputs", &NetworkText::outputs),
                                     json::field("nodes", &NetworkText::nodes),
                                     json::field("connections", &NetworkText::connections))
        .skipping_unknown();
}

}  // namespace

// Outside the unnamed namespace because NodeKind and ConnectionGene belong to quorlane::neat:
// argument-dependent lookup for their types does not search an unnamed namespace nested in it.
constexpr auto json_schema(json::type_t<NodeKind>) {
    return json::names<NodeKind>("Input", "Bias", "Output", "Hidden");
}

constexpr auto json_schema(json::type_t<ConnectionGene>) {
    return json::record<ConnectionGene>("ConnectionGene", json::field("innovation", &ConnectionGene::innovation),
                                        json::field("from", &ConnectionGene::from),
                                        json::field("to", &ConnectionGene::to),
                                        json::field("weight", &ConnectionGene::weight),
                                        json::field("enabled", &ConnectionGene::enabled))
        .skipping_unknown();
}

namespace {

NetworkText text_of(const NeatNetwork& network) {
    NetworkText text{network.inputs, network.outputs, {}, network.connections};
    text.nodes.reserve(network.nodes.size());
    // The cast carries over the number, not the name, so Activation and ActivationName must list
    // the same functions in the same order: SteepSigmoid is 4 in both. Reordering just one of them
    // would write wrong names.
    for (const NodeGene& n : network.nodes)
        text.nodes.push_back({n.id, n.kind, static_cast<ActivationName>(n.activation)});
    return text;
}

}  // namespace

std::string network_to_json(const NeatNetwork& network) { return json::to_json(text_of(network)); }

void write_network(json::Writer& writer, const NeatNetwork& network) { json::write_into(writer, text_of(network)); }

json::Read<NeatNetwork> network_from_json(std::string_view text) {
    auto read = json::read<NetworkText>(text);
    // A failed read returns its error before any network is built.
    if (!read) return std::unexpected(std::move(read.error()));
    NeatNetwork out;
    out.inputs = read->inputs;
    out.outputs = read->outputs;
    out.nodes.reserve(read->nodes.size());
    // The inverse of the cast in text_of, resting on the same shared order of the two enums.
    for (const NodeText& n : read->nodes) out.nodes.push_back({n.id, n.kind, static_cast<Activation>(n.activation)});
    // The parsed mirror is local and not used again, so its gene list is moved instead of copied.
    out.connections = std::move(read->connections);
    return out;
}

}  // namespace quorlane::neat
