// A long property run of the tree crossovers and mutations on random typed sets and random
// trees: every result is again a genome of the representation, and the whole run repeats
// for its seed. Kept out of the cross build for its length under emulation.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::variation_property_test {
namespace {

using Set = PrimitiveSet<trees::Op>;
using Gp = representation::Gp<trees::Op>;

// Each of the four generator kinds comes up with equal chance. The result is dereferenced without
// a check, so every bound drawn here has to be one that the factory accepts.
Constants random_constants(StreamRng& rng) {
    switch (rng.below(4)) {
    // The upper bound is 0, 1 or 2, so it stays above the lower bound of -1.
    case 0: return *Constants::uniform(-1.0, static_cast<double>(rng.below(3)));
    // The upper bound runs from 0 to 3, so a draw of 0 also covers the range whose two bounds are
    // equal.
    case 1: return *Constants::integers(0, static_cast<std::int64_t>(rng.below(4)));
    case 2: return *Constants::choice({0.5, -2.0});
    default: return *Constants::normal(0.0, 1.0);
    }
}

// Two types, "a" (the root) and "b", with a random choice of functions over them; every
// type keeps at least one terminal so every depth has trees.
Set random_set(StreamRng& rng) {
    std::vector<Primitive<trees::Op>> prims;
    // The counter gives each primitive its own user operation, numbered in the order of adding:
    // `ta` is 0 and `tb` is 1.
    std::uint32_t k = 0;
    const auto add = [&](std::string name, std::vector<Type> args, std::uint16_t returns) {
        prims.push_back({std::move(name), trees::User{k++}, std::move(args), Type{returns}});
    };
    add("ta", {}, 0);
    add("tb", {}, 1);
    if (rng.below(2)) add("ta2", {}, 0);
    const std::size_t functions = 1 + rng.below(5);
    for (std::size_t f = 0; f < functions; ++f) {
        std::vector<Type> args;
        const std::size_t arity = 1 + rng.below(3);
        // Arguments are drawn from types 0 and 1 only. Both already have a terminal, so each drawn
        // function can be completed.
        for (std::size_t i = 0; i < arity; ++i) args.push_back(Type{static_cast<std::uint16_t>(rng.below(2))});
        add("f" + std::to_string(f), std::move(args), static_cast<std::uint16_t>(rng.below(2)));
    }
    std::vector<std::pair<Type, Constants>> constants;
    if (rng.below(3)) constants.emplace_back(Type{0}, random_constants(rng));
    if (rng.below(2)) constants.emplace_back(Type{1}, random_constants(rng));
    // The names can't collide, since functions are called `f0`, `f1` and so on while the terminals
    // start with `t`. The unchecked dereference relies on that.
    return *Set::user({"a", "b"}, std::move(prims), std::move(constants), Type{0});
}

GpMutation random_mutation(StreamRng& rng) {
    switch (rng.below(5)) {
    case 0: return SubtreeMutation{rng.below(4)};
    case 1:
        // The count is 1 to 3, never 0, so the count form always asks for at least one changed
        // node.
        return rng.below(2) ? PointMutation{op::MutationAmount::count(1 + rng.below(3))}
                            : PointMutation{op::MutationAmount::rate(op::RateSampler::create(0.3))};
    case 2: return HoistMutation{};
    case 3: return ShrinkMutation{};
    default: return ConstantMutation{0.5};
    }
}

// Draws set after set, works on twenty trees of each, and folds the outcome into one number that
// two runs can compare. A return of 0 marks a failed run.
std::uint64_t run(std::uint64_t seed, std::size_t operations) {
    auto rng = StreamRng::seed_from_u64(seed);
    std::uint64_t fingerprint = 0;
    std::size_t done = 0;
    while (done < operations) {
        const Set set = random_set(rng);
        const std::uint64_t max_depth = 2 + rng.below(5);
        const std::uint64_t max_size = 10 + rng.below(60);
        const auto init = representation::Init{representation::Init::Method::RampedHalfAndHalf, 1, max_depth};
        const auto gp = Gp::create(set, init, max_depth, max_size);
        // `done` isn't raised here. The generator has moved on, though, so the next pass draws a
        // different set and limits.
        if (!gp) continue;  // a drawn set whose smallest trees break the limits
        std::vector<Tree> trees;
        for (int i = 0; i < 20; ++i) trees.push_back(Gp::random_tree(*gp, rng));
        // A braced list is evaluated from left to right, so these weights take their draws in a
        // fixed order. Hoist has weight 0 in the mix and is exercised through `random_mutation`
        // instead.
        const Mutations mix{{SubtreeMutation{2}, PointMutation{}, HoistMutation{}, ShrinkMutation{},
                             ConstantMutation{0.3}},
                            {rng.next_f64(), rng.next_f64(), 0.0, rng.next_f64(), rng.next_f64()}};
        // A set is used for at most 500 steps, so 100000 operations go over at least 200 sets.
        for (int step = 0; step < 500 && done < operations; ++step, ++done) {
            Tree& a = trees[rng.below(trees.size())];
            Tree& b = trees[rng.below(trees.size())];
            // Crossover takes two separate trees by reference, so a pair that is one tree is
            // passed over. The step still counts, because `continue` runs the loop's increments.
            if (&a == &b) continue;
            switch (rng.below(4)) {
            case 0: SubtreeCrossover::crossover(rng.next_f64(), *gp, a, b, rng); break;
            case 1: OnePointCrossover::crossover(*gp, a, b, rng); break;
            case 2: TreeMutate::mutate(TreeMutate{random_mutation(rng)}, a, *gp, rng); break;
            default: TreeMutate::mutate(TreeMutate{mix}, a, *gp, rng); break;
            }
            // Both trees are checked even after a mutation, which is given only `a`.
            for (const Tree* t : {&a, &b}) {
                const auto ok = Gp::validate(*gp, *t);
                if (!ok) {
                    ADD_FAILURE() << ok.error().message() << ": " << display(set, t->nodes);
                    return 0;
                }
            }
        }
        for (const auto& t : trees) fingerprint = fingerprint * 31 + t.size();
        // One more draw ties the fingerprint to the position in the random stream, so runs that
        // end with equal tree sizes but used a different number of draws still differ. Overflow
        // wraps, as the arithmetic is unsigned.
        fingerprint = fingerprint * 31 + rng.next_u64();
    }
    return fingerprint;
}

TEST(VariationProperty, ResultsStayGenomesAndRepeat) {
    const std::uint64_t first = run(48, 100000);
    // Two runs that both failed would compare equal at 0, but `ADD_FAILURE` has marked the test as
    // failed by then.
    EXPECT_EQ(first, run(48, 100000));
    EXPECT_NE(first, run(49, 20000));
}

}  // namespace
}  // namespace quorlane::gp
