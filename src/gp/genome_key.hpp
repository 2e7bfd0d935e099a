#pragma once
// Trees as genomes of the population algorithms: their key in the evaluation cache and
// the duplicate checks (the words of TreeKeyHasher; constants by bit pattern), and
// their size for parsimony selection and size objectives (the node count).

#include <cstdint>
#include <variant>

#include "core/genome_hasher.hpp"
#include "core/key_hash.hpp"
#include "gp/tree.hpp"

namespace quorlane::core {

template <>
struct GenomeKey<gp::Tree> {
    static void hash(GenomeHasher& hasher, const gp::Tree& tree) {
        TreeKeyHasher key(hasher, tree.nodes.size());
        for (const gp::Node& node : tree.nodes) {
            if (const auto* p = std::get_if<gp::PrimitiveNode>(&node)) key.primitive(p->index);
            else {
                const auto& c = std::get<gp::ConstantNode>(node);
                key.constant(c.ty.index, c.value);
            }
        }
    }
    static bool equal(const gp::Tree& a, const gp::Tree& b) { return a == b; }
};

}  // namespace quorlane::core

namespace quorlane::gp {

// Found by argument-dependent lookup from the selection operators.
inline std::uint64_t genome_size(const Tree& tree) { return tree.nodes.size(); }

}  // namespace quorlane::gp
