#pragma once
// The NEAT network JSON: the text the Python classes pickle a network as and read back.

#include <string>
#include <string_view>

#include "json/read_error.hpp"
#include "json/writer.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::neat {

// Compact, keys in declaration order, a weight that is not finite as null.
std::string network_to_json(const NeatNetwork& network);
// The same object into a writer, keys in the writer's order.
void write_network(json::Writer& writer, const NeatNetwork& network);
// Keys in any order or the positional array form, unknown keys skipped. The genome's
// invariants are not checked here; compilation checks what evaluation needs.
json::Read<NeatNetwork> network_from_json(std::string_view text);

}  // namespace quorlane::neat
