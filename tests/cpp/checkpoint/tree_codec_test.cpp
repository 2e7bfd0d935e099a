// The saved states of tree runs: the genetic algorithm, its island model and NSGA-II
// over trees round-trip to the same bytes and go on as the originals do, and a state
// whose stored trees are not genomes of its own stored representation is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "codec_testing.hpp"
#include "tree_fixtures.hpp"

namespace quorlane::checkpoint::tree_codec_test {
namespace {

using namespace tree_fixtures;

template <class A>
void check_round_trips(A a, int generations) {
    SCOPED_TRACE(saved_name<A>(saved_objectives(a)));
    checkpoint::check_round_trips(std::move(a), [](A& x) { step(x); }, generations);
}

TEST(TreeStates, RoundTripAndGoOn) {
    check_round_trips(make_ga(4), 4);
    check_round_trips(make_islands(), 5);
    check_round_trips(make_nsga2(), 4);
}

Bytes representation_bytes(const TreeRepresentation& gp) {
    PayloadWriter out;
    Record<TreeRepresentation>::put(out, gp);
    return out.take();
}

// The state's bytes with every stored representation (found where the state's own is
// encoded) replaced by `other`'s: the trees stay as they were.
Bytes swap_representation(Bytes state, const TreeRepresentation& own, const TreeRepresentation& other) {
    const Bytes from = representation_bytes(own), to = representation_bytes(other);
    Bytes out;
    auto at = state.begin();
    for (;;) {
        auto found = std::search(at, state.end(), from.begin(), from.end());
        out.insert(out.end(), at, found);
        if (found == state.end()) break;
        out.insert(out.end(), to.begin(), to.end());
        at = found + static_cast<std::ptrdiff_t>(from.size());
    }
    return out;
}

// Every stored tree must be a genome of the stored representation: one with fewer
// primitives, a smaller depth or size limit, or another arity makes the state
// unusable, while a wider one is taken.
template <class A>
void check_foreign_trees(A a) {
    SCOPED_TRACE(saved_name<A>(saved_objectives(a)));
    for (int g = 0; g < 3; ++g) step(a);
    const Bytes saved = encoded(a);
    const TreeRepresentation own = representation();
    ASSERT_TRUE(decoded<A>(swap_representation(saved, own, own), saved_objectives(a)));
    EXPECT_TRUE(decoded<A>(swap_representation(saved, own, representation(8, 60)), saved_objectives(a)));

    using gp::Math, gp::MathCode, gp::Type;
    const Type real{0};
    // add becomes neg: every tree with an add node has its arities wrong.
    std::vector<gp::Primitive<Op>> unary{
        {"neg", Math::of(MathCode::Neg), {real}, real},
        {"mul", Math::of(MathCode::Mul), {real, real}, real},
        {"x", Math::variable_number(0), {}, real},
        {"y", Math::variable_number(1), {}, real},
    };
    auto set = gp::PrimitiveSet<Op>::user({"real"}, std::move(unary), {{real, *gp::Constants::uniform(-1, 1)}}, real);
    const auto other = *TreeRepresentation::create(
        std::move(*set), {gp::representation::Init::Method::RampedHalfAndHalf, 1, 3}, 6, 40);
    // Constants of another range: the stored constants leave it.
    auto narrow_set = gp::PrimitiveSet<Op>::user({"real"}, own.primitives().primitives(),
                                                {{real, *gp::Constants::uniform(5, 6)}}, real);
    const auto narrow = *TreeRepresentation::create(
        std::move(*narrow_set), {gp::representation::Init::Method::RampedHalfAndHalf, 1, 3}, 6, 40);
    const TreeRepresentation refusals[] = {other, narrow, representation(1, 40, 1), representation(6, 6)};
    for (std::size_t i = 0; i < std::size(refusals); ++i) {
        const TreeRepresentation& refused = refusals[i];
        SCOPED_TRACE(i);
        const Decoded<A> back = decoded<A>(swap_representation(saved, own, refused), saved_objectives(a));
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error(), PayloadError::RecordRejected);
    }
}

TEST(TreeStates, ForeignTreesAreRefused) {
    check_foreign_trees(make_ga(4));
    check_foreign_trees(make_islands());
    check_foreign_trees(make_nsga2());
}

}  // namespace
}  // namespace quorlane::checkpoint::tree_codec_test
