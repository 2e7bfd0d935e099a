/*
 * Writes NEAT's state as JSON text and refuses every change. A species is copied into a plain
 * record whose field table fixes the keys, while its representative genome is only pointed to and
 * left to the network's own writer. The key order belongs to the writer passed in, so
 * species_to_json follows its caller's choice.
 */
#include "run/control/neat.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "json/schema.hpp"
#include "neat/network/json.hpp"
#include "run/control/values.hpp"

namespace quorlane::run {
namespace {

// The representative genome, written as the network text is.
struct SpeciesGenome {
    // Borrowed, and dereferenced without a test when written, so it must be set before the write
    // and outlive it.
    const neat::NeatNetwork* network = nullptr;
};

void write_species_genome(json::Writer& out, const SpeciesGenome& genome) { neat::write_network(out, *genome.network); }

// Binds the type to the function above, so the genome appears in the network's format and not as
// an object with a network key.
constexpr auto json_schema(json::type_t<SpeciesGenome>) {
    return json::custom<SpeciesGenome>(nullptr, write_species_genome);
}

struct SpeciesText {
    std::optional<double> best_fitness{};  // the writer gives null when not finite
    std::uint64_t created = 0;
    std::uint64_t id = 0;
    // A generation number taken from last_improved, not a flag.
    std::uint64_t improved = 0;
    std::vector<std::uint64_t> members{};
    SpeciesGenome representative{};
};

// A member without an entry here is not written. The keys are what readers of the text depend on;
// the member names are free to change.
constexpr auto json_schema(json::type_t<SpeciesText>) {
    using json::field;
    return json::record<SpeciesText>("Species", field("best_fitness", &SpeciesText::best_fitness),
                                     field("created", &SpeciesText::created), field("id", &SpeciesText::id),
                                     field("improved", &SpeciesText::improved),
                                     field("members", &SpeciesText::members),
                                     field("representative", &SpeciesText::representative));
}

}  // namespace

void species_to_json(json::Writer& out, const neat::Species& species) {
    // Designated initialisers must follow the order in which the members are declared. The address
    // of the representative is taken, so the species has to stay in place until write_into
    // returns.
    SpeciesText text{.created = species.created,
                     .id = species.id,
                     .improved = species.last_improved,
                     .members = {species.members.begin(), species.members.end()},
                     .representative = {&species.representative}};
    // A species without a best leaves best_fitness empty.
    if (species.best) text.best_fitness = species.best->value;
    json::write_into(out, text);
}

ControlResult<std::string> Control<neat::Neat>::get(neat::Neat& neat, std::string_view name) {
    json::Writer out(json::KeyOrder::Bytes);
    if (name == "innovations") out.unsigned_integer(neat.next_innovation());
    else if (name == "seed") out.unsigned_integer(neat.seed());
    else if (name == "species") {
        // With no species the answer is [].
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
