/*
 * Draws random trees for a primitive set and checks settings and genomes against its depth and
 * size limits. The check function vets the settings first; random_tree then relies on them and
 * does no checking of its own. It takes a depth and a shape from Init::draw and hands both to the
 * set, which fills the node list. The validate function goes the other way: it takes a finished
 * tree from anywhere and reports the first rule it breaks as an error value.
 */
#include "gp/representation.hpp"

#include <fmt/format.h>

#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::gp::representation {

std::pair<std::uint64_t, bool> Init::draw(const Init& init, StreamRng& rng) {
    // Both ends can be drawn: 2 and 6 give 2 + below(5), so 2 to 6. The range must not be empty,
    // or the unsigned subtraction wraps.
    const std::uint64_t depth = init.low + rng.below(init.high - init.low + 1);
    switch (init.method) {
        case Method::Full: return {depth, false};
        case Method::Grow: return {depth, true};
        // Only the ramped method takes a second draw, so the method chosen also decides where the
        // stream stands afterwards.
        default: return {depth, (rng.next_u32() >> 31) == 1};
    }
}

Status check(const Tables& set, const Init& init, std::uint64_t max_depth, std::uint64_t max_size) {
    if (auto ok = settings::check_at_most_2_24("max_depth", max_depth); !ok) return fail(std::move(ok).error());
    if (auto ok = settings::check_at_most_2_24("max_size", max_size); !ok) return fail(std::move(ok).error());
    if (max_size == 0) return fail(Error::invalid_setting("max_size", "a tree has at least 1 node"));
    const Type root = set.root();
    const std::uint32_t smallest = set.smallest(root, max_depth);
    if (smallest == no_tree || smallest > max_size)
        return fail(Error::invalid_setting(
            "max_size", fmt::format("no tree of the root type `{}` has depth at most {} and at most {} nodes",
                                    set.type_name(root), max_depth, max_size)));
    if (init.empty() || init.high > max_depth)
        return fail(Error::invalid_setting(
            "init", fmt::format("the depths must be a non-empty range up to max_depth, {}, got {}..={}", max_depth,
                                init.low, init.high)));
    // The drawing raises a depth below the root type's lowest to that lowest, so the tightest case
    // is tested the same way. With low 2 and a root type that needs depth 3, the smallest tree at
    // depth 3 must fit.
    const std::uint64_t lower = std::max<std::uint64_t>(init.low, set.lowest_depth(root));
    if (set.smallest(root, lower) > max_size)
        return fail(Error::invalid_setting("init",
                                           fmt::format("no tree of depth at most {} fits in max_size, {}", lower, max_size)));
    return {};
}

Status validate(const Tables& set, std::uint64_t max_depth, std::uint64_t max_size, const Tree& tree) {
    const auto& nodes = tree.nodes;
    if (nodes.empty()) return fail(Error::invalid_genome("a tree has at least 1 node"));
    if (nodes.size() > max_size)
        return fail(Error::invalid_genome(fmt::format("{} nodes, above max_size, {}", nodes.size(), max_size)));
    // A stack of the types still owed, the next node's on top. It starts with the root type and
    // must run empty exactly at the last node.
    std::vector<Type> expected{set.root()};
    for (std::size_t p = 0; p < nodes.size(); ++p) {
        if (expected.empty())
            return fail(Error::invalid_genome(fmt::format("nodes after the end of the tree, from {}", p)));
        const Type want = expected.back();
        expected.pop_back();
        Type got{};
        if (const auto* c = std::get_if<ConstantNode>(&nodes[p])) {
            // The type index is compared with the count first, because the genome may carry a type
            // the set lacks.
            const Constants* constants = c->ty.index < set.type_count() ? set.constants_of(c->ty) : nullptr;
            if (constants == nullptr || !constants->contains(c->value))
                return fail(Error::invalid_genome(fmt::format("node {} is the constant {}, which isn't a constant of its type",
                                                              p, constant_text(c->value))));
            got = c->ty;
        } else {
            const std::uint32_t index = std::get<PrimitiveNode>(nodes[p]).index;
            if (index >= set.primitive_count())
                return fail(Error::invalid_genome(fmt::format("node {} is primitive {}, which isn't in the set", p, index)));
            const auto& args = set.args(index);
            // Pushed last to first, so that the first argument's type is on top when its subtree
            // follows.
            for (std::size_t k = args.size(); k-- > 0;) expected.push_back(args[k]);
            got = set.returns(index);
        }
        if (got != want)
            return fail(Error::invalid_genome(fmt::format("node {} returns `{}` where `{}` is expected", p,
                                                          set.type_name(got), set.type_name(want))));
    }
    if (!expected.empty())
        return fail(Error::invalid_genome(fmt::format("{} arguments are missing", expected.size())));
    // Tree::depth treats a malformed node list as an internal failure, so it may only run after
    // the walk above has proved the shape.
    const std::size_t depth = Tree::depth(set, nodes);
    if (depth > max_depth)
        return fail(Error::invalid_genome(fmt::format("depth {}, above max_depth, {}", depth, max_depth)));
    return {};
}

Tree random_tree(const Tables& set, const Init& init, std::uint64_t max_size, StreamRng& rng) {
    auto [depth, grow] = Init::draw(init, rng);
    depth = std::max<std::uint64_t>(depth, set.lowest_depth(set.root()));
    Tree tree;
    set.random_tree(set.root(), depth, max_size, grow, true, rng, tree.nodes);
    return tree;
}

}  // namespace quorlane::gp::representation
