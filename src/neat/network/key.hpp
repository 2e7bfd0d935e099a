#pragma once
// NEAT networks as keys of the evaluation cache: the fields of the Python hash, in its
// order, as words; equality compares weights bit for bit.

#include "core/genome_hasher.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::core {

template <>
struct GenomeKey<neat::NeatNetwork> {
    static void hash(GenomeHasher& hasher, const neat::NeatNetwork& g) {
        hasher.write(g.inputs);
        hasher.write(g.outputs);
        hasher.write(g.nodes.size());
        for (const auto& n : g.nodes) {
            hasher.write(n.id);
            hasher.write(static_cast<std::uint64_t>(n.kind));
            hasher.write(static_cast<std::uint64_t>(n.activation));
        }
        hasher.write(g.connections.size());
        for (const auto& c : g.connections) {
            hasher.write(c.innovation);
            hasher.write(c.from);
            hasher.write(c.to);
            hasher.write_f64(c.weight);
            hasher.write(c.enabled ? 1 : 0);
        }
    }
    static bool equal(const neat::NeatNetwork& a, const neat::NeatNetwork& b) { return a == b; }
};

}  // namespace quorlane::core
