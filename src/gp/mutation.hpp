#pragma once
// Tree mutations, given a set and the representation's limits (the overloads taking a
// representation read both from it): subtree replacement, point mutation among
// same-signature primitives and constants, hoisting a subtree to the root
// (Kinnear, "Fitness landscapes and difficulty in genetic programming", 1994), shrinking a
// subtree to a leaf, and Gaussian perturbation of ephemeral constants; and a weighted list
// that tries them in random order until one changes the tree. Every mutation keeps the
// tree a genome of its representation and reports whether it went ahead.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "error.hpp"
#include "gp/primitives.hpp"
#include "operator/rate.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::gp {

// What a mutation may rely on: the set and the representation's limits.
struct Limits {
    const Tables& set;
    std::uint64_t max_depth;
    std::uint64_t max_size;
};

struct SubtreeMutation {
    std::uint64_t max_depth = 2;
    friend bool operator==(const SubtreeMutation&, const SubtreeMutation&) = default;
};

struct PointMutation {
    op::MutationAmount amount = op::MutationAmount::count(1);
    friend bool operator==(const PointMutation&, const PointMutation&) = default;
};

struct HoistMutation {
    friend bool operator==(const HoistMutation&, const HoistMutation&) = default;
};

struct ShrinkMutation {
    friend bool operator==(const ShrinkMutation&, const ShrinkMutation&) = default;
};

struct ConstantMutation {
    double sigma = 0.1;
    friend bool operator==(const ConstantMutation&, const ConstantMutation&) = default;
};

struct GpMutation : std::variant<SubtreeMutation, PointMutation, HoistMutation, ShrinkMutation, ConstantMutation> {
    using variant::variant;

    static bool mutate(const GpMutation& mutation, Tree& tree, const Limits& limits, StreamRng& rng);
    template <class Gp>
    static bool mutate(const GpMutation& mutation, Tree& tree, const Gp& gp, StreamRng& rng) {
        return mutate(mutation, tree, Limits{gp.primitives(), gp.max_depth(), gp.max_size()}, rng);
    }
};

struct Mutations {
    std::vector<GpMutation> mutations;
    std::vector<double> weights;
};

struct TreeMutate : std::variant<GpMutation, Mutations> {
    using variant::variant;

    // A weighted mix of single mutations, one weight each (the caller's part), kept as
    // given; an invalid setting "mutations" for more than 2^24 members, a weight that is
    // not finite or below 0, or weights without a positive, finite total. Both the
    // settings and the checkpoint reader build mixes through it.
    static Result<TreeMutate> mix(std::vector<GpMutation> mutations, std::vector<double> weights);

    // As the population algorithms call a mutation.
    template <class Gp>
    void mutate(const Gp& gp, Tree& tree, StreamRng& rng) const {
        (void)mutate(*this, tree, gp, rng);
    }

    static bool mutate(const TreeMutate& mutate, Tree& tree, const Limits& limits, StreamRng& rng);
    template <class Gp>
    static bool mutate(const TreeMutate& m, Tree& tree, const Gp& gp, StreamRng& rng) {
        return mutate(m, tree, Limits{gp.primitives(), gp.max_depth(), gp.max_size()}, rng);
    }
};

namespace mutation {
// x folded into [low, high] by reflection at the bounds; none when no finite value results.
std::optional<double> reflect(double x, double low, double high);
}  // namespace mutation

}  // namespace quorlane::gp
