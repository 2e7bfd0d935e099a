#pragma once
// NEAT under control: its innovation counter, its species (members, best fitness,
// generations of creation and last improvement, representative genome) and its seed are
// read; nothing is changed; a re-evaluation makes the next generation evaluate the
// current population again.

#include <string>
#include <string_view>

#include "json/writer.hpp"
#include "neat/neat.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

template <>
struct Control<neat::Neat> : NoModel {
    static ControlResult<std::string> get(neat::Neat& neat, std::string_view name);
    static ControlStatus set(neat::Neat& neat, std::string_view name, std::string_view value);
    static ControlStatus reevaluate(neat::Neat& neat);
};

// One species as an object, its keys and the representative genome's in the writer's
// order (the control's getter writes them in ascending byte order).
void species_to_json(json::Writer& out, const neat::Species& species);

}  // namespace quorlane::run
