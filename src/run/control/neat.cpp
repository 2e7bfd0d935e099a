#include "run/control/neat.hpp"

#include "run/control/values.hpp"

namespace quorlane::run {
namespace {

std::string_view neat_activation_name(neat::Activation activation) {
    switch (activation) {
        case neat::Activation::Identity: return "Identity";
        case neat::Activation::Tanh: return "Tanh";
        case neat::Activation::Sigmoid: return "Sigmoid";
        case neat::Activation::Relu: return "Relu";
        case neat::Activation::SteepSigmoid: return "SteepSigmoid";
    }
    return "Identity";
}

std::string_view neat_node_kind_name(neat::NodeKind kind) {
    switch (kind) {
        case neat::NodeKind::Input: return "Input";
        case neat::NodeKind::Bias: return "Bias";
        case neat::NodeKind::Output: return "Output";
        case neat::NodeKind::Hidden: return "Hidden";
    }
    return "Input";
}

// Unlike the pickled text, every object here lists its keys in ascending byte order.
void write_neat_genome(json::Writer& out, const neat::NeatNetwork& genome) {
    out.begin_object();
    out.key("connections");
    out.begin_array();
    for (const neat::ConnectionGene& c : genome.connections) {
        out.begin_object();
        out.key("enabled");
        out.boolean(c.enabled);
        out.key("from");
        out.unsigned_integer(c.from);
        out.key("innovation");
        out.unsigned_integer(c.innovation);
        out.key("to");
        out.unsigned_integer(c.to);
        out.key("weight");
        out.real(c.weight);
        out.end_object();
    }
    out.end_array();
    out.key("inputs");
    out.unsigned_integer(genome.inputs);
    out.key("nodes");
    out.begin_array();
    for (const neat::NodeGene& n : genome.nodes) {
        out.begin_object();
        out.key("activation");
        out.string(neat_activation_name(n.activation));
        out.key("id");
        out.unsigned_integer(n.id);
        out.key("kind");
        out.string(neat_node_kind_name(n.kind));
        out.end_object();
    }
    out.end_array();
    out.key("outputs");
    out.unsigned_integer(genome.outputs);
    out.end_object();
}

}  // namespace

void species_to_json(json::Writer& out, const neat::Species& species) {
    out.begin_object();
    out.key("best_fitness");
    if (species.best) out.real(species.best->value);  // the writer gives null when not finite
    else out.null();
    out.key("created");
    out.unsigned_integer(species.created);
    out.key("id");
    out.unsigned_integer(species.id);
    out.key("improved");
    out.unsigned_integer(species.last_improved);
    out.key("members");
    out.begin_array();
    for (std::size_t m : species.members) out.unsigned_integer(m);
    out.end_array();
    out.key("representative");
    write_neat_genome(out, species.representative);
    out.end_object();
}

ControlResult<std::string> Control<neat::Neat>::get(neat::Neat& neat, std::string_view name) {
    json::Writer out;
    if (name == "innovations") out.unsigned_integer(neat.next_innovation());
    else if (name == "seed") out.unsigned_integer(neat.seed());
    else if (name == "species") {
        out.begin_array();
        for (const neat::Species& s : neat.species()) species_to_json(out, s);
        out.end_array();
    } else return no_setting(name);
    return out.take();
}

ControlStatus Control<neat::Neat>::set(neat::Neat&, std::string_view name, std::string_view) {
    return no_settings_set(name);
}

ControlStatus Control<neat::Neat>::reevaluate(neat::Neat& neat) {
    return control::applied(neat.request_reevaluation());
}

}  // namespace quorlane::run
