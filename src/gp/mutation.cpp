/*
 * Changes a tree in one of five ways, or by a weighted mix of them. Each mutation first collects
 * the places where it can act and returns false, with the tree untouched, if there are none. The
 * mix relies on that: after a false it draws again among the mutations not yet tried. Replacements
 * keep the type of the slot they fill, and only subtree mutation can make a tree larger, so it
 * alone consults the depth and size limits.
 */
#include "gp/mutation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <limits>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::gp {

namespace {

std::size_t arity_of(const Tables& set, const Node& node) {
    const auto* p = std::get_if<PrimitiveNode>(&node);
    return p ? set.arity(p->index) : 0;
}

Type type_of(const Tables& set, const Node& node) {
    if (const auto* p = std::get_if<PrimitiveNode>(&node)) return set.returns(p->index);
    return std::get<ConstantNode>(node).ty;
}

// Counts the other nodes that could stand in this place. A constant may become any terminal of its
// type or, as one further option, another constant. A primitive may become any other member of its
// signature group and, if it is a leaf, a constant: a leaf in a group of 4 with constants has 3 +
// 1 options. mutate_point decodes its draw in this same order, so the two must change together.
std::size_t alternatives(const Tables& set, const Node& node) {
    if (const auto* c = std::get_if<ConstantNode>(&node)) {
        const Constants* gen = set.constants_of(c->ty);
        return set.terminals(c->ty).size() + (gen && gen->has_another(c->value) ? 1 : 0);
    }
    const std::uint32_t i = std::get<PrimitiveNode>(node).index;
    const std::size_t others = set.signature_groups()[set.signature_of(i)].size() - 1;
    return others + (set.arity(i) == 0 && set.constants_of(set.returns(i)) ? 1 : 0);
}

// The node must have at least one alternative, which point makes sure of.
void mutate_point(const Tables& set, Node& node, StreamRng& rng) {
    const std::uint64_t h = rng.below(alternatives(set, node));
    if (const auto* c = std::get_if<ConstantNode>(&node)) {
        const auto& terminals = set.terminals(c->ty);
        if (h < terminals.size()) {
            node = Node::primitive(terminals[h]);
        } else {
            // The last option exists only if has_another held for this value, as another requires.
            const Constants* gen = set.constants_of(c->ty);
            QUORLANE_ENSURE(gen, "constants");
            node = Node::constant(c->ty, gen->another(c->value, rng));
        }
        return;
    }
    const std::uint32_t i = std::get<PrimitiveNode>(node).index;
    const auto& group = set.signature_groups()[set.signature_of(i)];
    if (h + 1 < group.size()) {
        const auto own = std::find(group.begin(), group.end(), i);
        QUORLANE_ENSURE(own != group.end(), "its own signature");
        const auto k = static_cast<std::uint64_t>(own - group.begin());
        // Steps over the node's own place in the group. In a group of 2, 5, 9 with the node being
        // 5, k is 1, so h = 0 gives 2 and h = 1 gives 9.
        node = Node::primitive(group[h >= k ? h + 1 : h]);
    } else {
        const Type t = set.returns(i);
        const Constants* gen = set.constants_of(t);
        QUORLANE_ENSURE(gen, "a constant");
        node = Node::constant(t, gen->sample(rng));
    }
}

// The amount applies to the nodes that have an alternative, not to the whole tree. Each change
// replaces one node by one node, so the collected positions stay valid throughout.
bool point(const PointMutation& m, Tree& tree, const Tables& set, StreamRng& rng) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (alternatives(set, tree.nodes[i]) > 0) positions.push_back(i);
    if (positions.empty()) return false;
    std::vector<std::uint64_t> picked;
    m.amount.for_each_chosen(positions.size(), rng, [&](std::uint64_t p) { picked.push_back(p); });
    // In sorted order, the random draws of the replacements follow node order, whatever order the
    // picks came in.
    std::sort(picked.begin(), picked.end());
    for (const std::uint64_t p : picked) mutate_point(set, tree.nodes[positions[p]], rng);
    return true;
}

// The new nodes must not lie inside this tree, since the erase would shift or end them before the
// insert reads them.
void replace(const Tables& set, Tree& tree, std::size_t p, std::span<const Node> with) {
    const auto end = Tree::subtree_end(set, tree.nodes, p);
    const auto first = tree.nodes.begin() + static_cast<std::ptrdiff_t>(p);
    tree.nodes.erase(first, tree.nodes.begin() + static_cast<std::ptrdiff_t>(end));
    tree.nodes.insert(tree.nodes.begin() + static_cast<std::ptrdiff_t>(p), with.begin(), with.end());
}

// Replaces the subtree at an evenly drawn node by a fresh one of the same type. The result can be
// true with the tree unchanged, if all 100 draws repeat the old subtree.
bool subtree(const SubtreeMutation& m, Tree& tree, const Limits& limits, StreamRng& rng) {
    const Tables& set = limits.set;
    if (tree.nodes.empty()) return false;
    const std::size_t p = rng.below(tree.nodes.size());
    const std::uint64_t d = Tree::node_depth(set, tree.nodes, p);
    const std::size_t end = Tree::subtree_end(set, tree.nodes, p);
    const std::uint64_t s = end - p;
    const Type t = type_of(set, tree.nodes[p]);
    const std::uint64_t rest = tree.nodes.size() - s;
    // What the new subtree may use once the old one is gone: with a size limit of 50, a tree of 40
    // nodes and a subtree of 5, the rest is 35 and the room 15. The comparisons keep the unsigned
    // subtractions from wrapping when the tree is already at or over a limit.
    const std::uint64_t depth_room = limits.max_depth > d ? limits.max_depth - d : 0;
    const std::uint64_t size_room = limits.max_size > rest ? limits.max_size - rest : 0;
    const std::uint32_t fewest = set.smallest(t, depth_room);
    if (fewest == no_tree || fewest > size_room) return false;
    // The mutation's own depth limit is a wish: where no tree of this type fits under it, the loop
    // raises k. It stops at depth_room at the latest, because the check above showed that a tree
    // fits there, so the limit on the whole tree still holds.
    std::uint64_t k = std::min(depth_room, m.max_depth);
    while (set.smallest(t, k) == no_tree || set.smallest(t, k) > size_room) ++k;
    // A view into the tree, which stays valid because the tree is not edited until the drawing is
    // over.
    const std::span<const Node> old(tree.nodes.data() + p, s);
    std::vector<Node> fresh;
    for (int draw = 0; draw < 100; ++draw) {
        fresh.clear();
        set.random_tree(t, k, size_room, true, false, rng, fresh);
        if (!std::equal(fresh.begin(), fresh.end(), old.begin(), old.end())) break;
    }
    replace(set, tree, p, fresh);
    return true;
}

// Makes a function subtree of the root type the whole tree. The search starts at 1 because
// hoisting the root would change nothing.
bool hoist(Tree& tree, const Tables& set, StreamRng& rng) {
    if (tree.nodes.size() <= 1) return false;
    const Type root = set.root();
    std::vector<std::size_t> candidates;
    for (std::size_t i = 1; i < tree.nodes.size(); ++i)
        if (arity_of(set, tree.nodes[i]) > 0 && type_of(set, tree.nodes[i]) == root) candidates.push_back(i);
    if (candidates.empty()) return false;
    const std::size_t p = candidates[rng.below(candidates.size())];
    const std::size_t end = Tree::subtree_end(set, tree.nodes, p);
    // The tail goes first; cutting the front first would shift the end position.
    tree.nodes.erase(tree.nodes.begin() + static_cast<std::ptrdiff_t>(end), tree.nodes.end());
    tree.nodes.erase(tree.nodes.begin(), tree.nodes.begin() + static_cast<std::ptrdiff_t>(p));
    return true;
}

// One option per terminal of the type, plus one for a fresh constant if the type has a generator.
std::size_t leaf_options(const Tables& set, Type t) {
    return set.terminals(t).size() + (set.constants_of(t) ? 1 : 0);
}

// Puts a leaf in place of a function node and everything below it, so the tree loses at least one
// node. Functions of a type without any leaf are not candidates.
bool shrink(Tree& tree, const Tables& set, StreamRng& rng) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (arity_of(set, tree.nodes[i]) > 0 && leaf_options(set, type_of(set, tree.nodes[i])) > 0)
            candidates.push_back(i);
    if (candidates.empty()) return false;
    const std::size_t p = candidates[rng.below(candidates.size())];
    const Type t = type_of(set, tree.nodes[p]);
    const std::uint64_t h = rng.below(leaf_options(set, t));
    const auto& terminals = set.terminals(t);
    const Node leaf = h < terminals.size() ? Node::primitive(terminals[h])
                                           : Node::constant(t, set.constants_of(t)->sample(rng));
    replace(set, tree, p, std::span<const Node>(&leaf, 1));
    return true;
}

// Whether perturb can handle this generator: a range must hold more than one value, and a choice
// list has no width to scale a step by.
bool perturbable(const Constants* gen) {
    if (!gen) return false;
    const auto& kind = gen->kind();
    if (const auto* i = std::get_if<Constants::Integers>(&kind)) return i->low < i->high;
    if (const auto* u = std::get_if<Constants::Uniform>(&kind)) return u->low < u->high;
    return std::holds_alternative<Constants::Normal>(kind);
}

// A whole number of [low, high] for the fallback draw: NaN as 0, saturating at the ends
// of the 64-bit range.
std::int64_t as_integer(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
    // The largest 64-bit integer has no exact double, so the test is against 2^63, one above it.
    // Both bounds come before the cast, which is undefined for values out of range.
    if (v >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(v);
}

// Moves v by a normal step scaled with sigma and the generator's spread: a sigma of 0.1 on a range
// from 0 to 50 gives steps of about 5. A draw that leads back to v is repeated, up to 64 times,
// after which a fresh value other than v is drawn without regard to distance.
double perturb(const Constants& gen, double v, double sigma, StreamRng& rng) {
    const auto& kind = gen.kind();
    if (const auto* n = std::get_if<Constants::Normal>(&kind)) {
        for (int t = 0; t < 64; ++t) {
            const double z = rng.standard_normal();
            const double step = (z * sigma) * n->deviation;
            const double w = v + step;
            // A step can overflow, or be too small to alter v at all; both lead to another draw.
            if (std::isfinite(w) && w != v) return w;
        }
        return gen.another(v, rng);
    }
    if (const auto* i = std::get_if<Constants::Integers>(&kind)) {
        const double low = static_cast<double>(i->low);
        const double high = static_cast<double>(i->high);
        // Subtracting as doubles avoids the overflow that a wide 64-bit range would cause in
        // integers.
        const double width = high - low;
        for (int t = 0; t < 64; ++t) {
            const double z = rng.standard_normal();
            const double step = (z * sigma) * width;
            double w = v + step;
            // Written as a negation so that NaN enters the branch too, where reflect gives no
            // value and the draw is repeated.
            if (!(low <= w && w <= high)) {
                const auto folded = mutation::reflect(w, low, high);
                if (!folded) continue;
                w = *folded;
            }
            // Small steps may round back: from 3, a step of 0.4 gives 3.4 and again 3, so it is
            // drawn anew.
            const double candidate = std::round(w);  // halves away from zero
            if (candidate != v && low <= candidate && candidate <= high) return candidate;
        }
        return static_cast<double>(rng::integer_other_than(rng, i->low, i->high, as_integer(v)));
    }
    if (const auto* u = std::get_if<Constants::Uniform>(&kind)) {
        // If this width overflows to infinity, no step gives a usable value, and the draw after
        // the loop supplies the result.
        const double width = u->high - u->low;
        for (int t = 0; t < 64; ++t) {
            const double z = rng.standard_normal();
            const double step = (z * sigma) * width;
            double w = v + step;
            if (!(u->low <= w && w <= u->high)) {
                const auto folded = mutation::reflect(w, u->low, u->high);
                if (!folded) continue;
                w = *folded;
            }
            if (u->low <= w && w <= u->high && w != v) return w;
        }
        return uniform_other_than(u->low, u->high, v, rng);
    }
    internal_failure("a constant with a range");
}

// Changes one constant, chosen evenly among those whose generator passes perturbable, so perturb
// does not meet a generator it cannot handle.
bool constant(const ConstantMutation& m, Tree& tree, const Tables& set, StreamRng& rng) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (const auto* c = std::get_if<ConstantNode>(&tree.nodes[i]); c && perturbable(set.constants_of(c->ty)))
            candidates.push_back(i);
    if (candidates.empty()) return false;
    auto& node = std::get<ConstantNode>(tree.nodes[candidates[rng.below(candidates.size())]]);
    node.value = perturb(*set.constants_of(node.ty), node.value, m.sigma, rng);
    return true;
}

}  // namespace

namespace mutation {

// Folds x back into the range as if both ends were mirrors, a pattern that repeats every two
// widths. For a range from 0 to 10, 13 gives y = 1.3 and folds to 0.7, so 7; -4 gives -0.4, then
// 1.6, then 0.4, so 4.
std::optional<double> reflect(double x, double low, double high) {
    QUORLANE_ENSURE(low <= high, "bounds in order for the clamp");
    const double width = high - low;
    double y = (x - low) / width;
    // The difference x - low can overflow although both quotients are finite. A NaN or a width of
    // zero stays non-finite here as well and yields no value.
    if (!std::isfinite(y)) y = x / width - low / width;
    if (!std::isfinite(y)) return std::nullopt;
    double f = std::fmod(y, 2.0);
    if (f < 0.0) f += 2.0;
    if (f > 1.0) f = 2.0 - f;
    const double scaled = f * width;
    const double value = low + scaled;
    // Rounding in the sum can land just outside the range, hence the clamp.
    return value < low ? low : value > high ? high : value;
}

}  // namespace mutation

// The last branch takes whatever the tests above did not name, so a new kind of mutation needs its
// own branch before it.
bool GpMutation::mutate(const GpMutation& mutation, Tree& tree, const Limits& limits, StreamRng& rng) {
    return std::visit(
        [&](const auto& m) -> bool {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, SubtreeMutation>) return subtree(m, tree, limits, rng);
            else if constexpr (std::is_same_v<M, PointMutation>) return point(m, tree, limits.set, rng);
            else if constexpr (std::is_same_v<M, HoistMutation>) return hoist(tree, limits.set, rng);
            else if constexpr (std::is_same_v<M, ShrinkMutation>) return shrink(tree, limits.set, rng);
            else return constant(m, tree, limits.set, rng);
        },
        static_cast<const GpMutation::variant&>(mutation));
}

Result<TreeMutate> TreeMutate::mix(std::vector<GpMutation> mutations, std::vector<double> weights) {
    if (auto ok = settings::check_at_most_2_24("mutations", mutations.size()); !ok) return fail(std::move(ok).error());
    QUORLANE_ENSURE(mutations.size() == weights.size(), "a weight per mutation of a mix");
    // Summed in order from -0, so that an empty mix shows its total as "-0".
    double total = -0.0;
    for (double w : weights) {
        if (!std::isfinite(w) || w < 0.0)
            return fail(Error::invalid_setting("mutations", "weights must be finite and at least 0, got " +
                                                                float_display(w)));
        total += w;
    }
    // Finite weights can still add up to infinity, and weights that are all zero leave nothing to
    // draw from; both are refused, as is an empty mix.
    if (!(total > 0.0 && std::isfinite(total)))
        return fail(Error::invalid_setting(
            "mutations", "the weights must add up to a positive, finite total, got " + float_display(total)));
    return TreeMutate{Mutations{std::move(mutations), std::move(weights)}};
}

bool TreeMutate::mutate(const TreeMutate& mutate, Tree& tree, const Limits& limits, StreamRng& rng) {
    if (const auto* one = std::get_if<GpMutation>(&mutate)) return GpMutation::mutate(*one, tree, limits, rng);
    const auto& list = std::get<Mutations>(mutate);
    const std::size_t n = std::min(list.mutations.size(), list.weights.size());
    std::vector<bool> tried(n, false);
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total += list.weights[i];
    for (;;) {
        // The top 53 bits give an evenly spaced value from 0 up to but not including 1, each exact
        // as a double.
        const double u = static_cast<double>(rng.next_u64() >> 11) * 0x1p-53;
        const double goal = total * u;
        double running = 0.0;
        std::optional<std::size_t> chosen;
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < n; ++i) {
            if (list.weights[i] == 0.0 || tried[i]) continue;
            // Remembers the last mutation that could be drawn, so the fallback below cannot land
            // on one with zero weight or one already tried.
            last = i;
            running += list.weights[i];
            if (running > goal) {
                chosen = i;
                break;
            }
        }
        if (!chosen) chosen = last;  // rounding ran the walk off its end
        if (!chosen) return false;
        if (GpMutation::mutate(list.mutations[*chosen], tree, limits, rng)) return true;
        tried[*chosen] = true;
        // Summed afresh instead of subtracting the failed weight, which could leave a rounding
        // remainder and hide that nothing is left.
        total = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            if (!tried[i]) total += list.weights[i];
        if (!(total > 0.0)) return false;
    }
}

}  // namespace quorlane::gp
