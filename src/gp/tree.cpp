/*
 * Recovers the structure of a tree from its flat node list, using the arity the set gives each
 * node to tell where subtrees end. The depth, subtree and shape walks share checked_arity and
 * treat a list that doesn't fit the set as a broken invariant, so genomes of unknown origin need
 * checking before they get here. The display function is the exception: it writes text for such
 * lists too, so that messages can show them.
 */
#include "gp/tree.hpp"

#include <fmt/format.h>

#include "float_text.hpp"
#include "gp/primitives.hpp"
#include "internal_failure.hpp"

namespace quorlane::gp {

namespace {

constexpr const char* not_a_tree = "a tree of this primitive set";

// Constants count as leaves. The index is tested before the set is asked, since the set's tables
// are looked up by it.
std::size_t checked_arity(const Tables& set, const Node& node) {
    if (const auto* p = std::get_if<PrimitiveNode>(&node)) {
        QUORLANE_ENSURE(p->index < set.primitive_count(), not_a_tree);
        return set.arity(p->index);
    }
    return 0;
}

// The depth pass: pending depths on a stack, one popped per node. Returns the depth
// popped at `position` (or the largest one when position is past the end).
std::size_t depth_pass(const Tables& set, std::span<const Node> nodes, std::size_t position) {
    std::vector<std::size_t> pending{0};
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        QUORLANE_ENSURE(!pending.empty(), not_a_tree);
        const std::size_t d = pending.back();
        pending.pop_back();
        if (i == position) return d;
        deepest = d > deepest ? d : deepest;
        // Siblings share one depth, so the order of the copies doesn't matter. For add(mul(x, x),
        // 0.5) the depths popped are 0, 1, 2, 2, 1.
        pending.insert(pending.end(), checked_arity(set, nodes[i]), d + 1);
    }
    QUORLANE_ENSURE(pending.empty() && position >= nodes.size(), not_a_tree);
    return deepest;
}

}  // namespace

std::size_t Tree::depth(const Tables& set, std::span<const Node> nodes) {
    QUORLANE_ENSURE(!nodes.empty(), not_a_tree);
    return depth_pass(set, nodes, nodes.size());
}

std::size_t Tree::node_depth(const Tables& set, std::span<const Node> nodes, std::size_t position) {
    QUORLANE_ENSURE(position < nodes.size(), not_a_tree);
    return depth_pass(set, nodes, position);
}

// Counts the subtrees still open: each node closes one and opens one per argument. In add(mul(x,
// x), 0.5) from position 1, the count goes 1, 2, 1, 0 and the result is 4.
std::size_t Tree::subtree_end(const Tables& set, std::span<const Node> nodes, std::size_t position) {
    std::size_t open = 1;
    for (std::size_t j = position; j < nodes.size(); ++j) {
        open += checked_arity(set, nodes[j]);
        if (--open == 0) return j + 1;
    }
    internal_failure(not_a_tree);
}

std::vector<NodeShape> Tree::shapes(const Tables& set, std::span<const Node> nodes) {
    std::vector<NodeShape> out(nodes.size());
    std::vector<std::uint32_t> pending{0};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        QUORLANE_ENSURE(!pending.empty(), not_a_tree);
        const std::size_t k = checked_arity(set, nodes[i]);
        auto& shape = out[i];
        shape.depth = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), k, shape.depth + 1);
        shape.internal = k > 0;
        if (const auto* p = std::get_if<PrimitiveNode>(&nodes[i]))
            shape.ty = set.returns(p->index);
        else
            shape.ty = std::get<ConstantNode>(nodes[i]).ty;
    }
    // An empty list never pops the root's entry, so it is let through and gives no shapes.
    QUORLANE_ENSURE(pending.empty() || nodes.empty(), not_a_tree);
    // Completed subtrees as (height, size), the first child on top.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> done;
    // Walking backwards means that a function's arguments are complete when it is reached. In
    // add(mul(x, x), 0.5), mul pops two leaves and pushes (1, 3); add then pops that and the
    // constant and gets height 2 and size 5.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const std::size_t k = checked_arity(set, nodes[i]);
        QUORLANE_ENSURE(done.size() >= k, not_a_tree);
        std::uint32_t height = 0;
        std::uint32_t size = 1;
        for (std::size_t c = 0; c < k; ++c) {
            const auto [h, s] = done.back();
            done.pop_back();
            height = h + 1 > height ? h + 1 : height;
            size += s;
        }
        out[i].height = height;
        out[i].size = size;
        done.emplace_back(height, size);
    }
    QUORLANE_ENSURE(done.size() <= 1, not_a_tree);
    return out;
}

std::string constant_text(double value) { return float_debug(value); }

std::string display(const Tables& set, std::span<const Node> nodes) {
    std::string out;
    std::vector<std::size_t> remaining;  // per open function: arguments still to write
    for (const Node& node : nodes) {
        std::size_t arity = 0;
        if (const auto* p = std::get_if<PrimitiveNode>(&node)) {
            // An unknown index keeps arity 0 and is written as a leaf, because its number of
            // arguments can't be known.
            if (p->index < set.primitive_count()) {
                out += set.name(p->index);
                arity = set.arity(p->index);
            } else {
                out += fmt::format("#{}", p->index);
            }
        } else {
            out += constant_text(std::get<ConstantNode>(node).value);
        }
        if (arity > 0) {
            out += '(';
            remaining.push_back(arity);
            continue;
        }
        // A finished leaf may also finish the functions around it, so brackets close until one
        // still has arguments to come. The second x of add(mul(x, x), 0.5) closes mul, then writes
        // the comma of add.
        while (!remaining.empty()) {
            if (--remaining.back() > 0) {
                out += ", ";
                break;
            }
            out += ')';
            remaining.pop_back();
        }
    }
    return out;
}

}  // namespace quorlane::gp
