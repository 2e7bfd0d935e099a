// Re-evaluation under control of local search, the gradient methods and Nelder-Mead:
// nothing before the first tell, refused while an ask is out; and a memory that cannot
// be had leaves L-BFGS-B as it was.

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "run/control/gradient.hpp"
#include "run/control/local.hpp"

namespace quorlane::run {
namespace control_local_test {

using algorithm::first_order::FirstOrder;
using algorithm::lbfgsb::Lbfgsb;
using algorithm::local_search::LocalSearch;
using algorithm::mma::Mma;
using algorithm::nelder_mead::NelderMead;
using IntegerSearch = LocalSearch<Integer, op::UniformMutation>;

Real box() { return Real::create(std::vector<Bound>{{-2, 2}, {-1, 3}}).value(); }

IntegerSearch integer_search() {
    algorithm::local_search::LocalSearchSettings<Integer, op::UniformMutation> s{
        .neighbor = op::UniformMutation(op::MutationAmount::count(1)),
        .kind = Integer::create(std::vector<IntegerBound>{{0, 9}, {0, 9}}).value(),
        .neighbors = 3};
    s.seed = 5;
    return IntegerSearch::create(std::move(s)).value();
}

FirstOrder first_order() {
    algorithm::first_order::FirstOrderSettings s{.gradients = Gradients::Forward{}, .real = box()};
    s.seed = 6;
    FirstOrder made = FirstOrder::create(std::move(s)).value();
    EXPECT_TRUE(made.set_provides(Provides{}).has_value());
    return made;
}

Lbfgsb lbfgsb() {
    algorithm::lbfgsb::LbfgsbSettings s{.gradients = Gradients::Forward{}, .real = box()};
    s.seed = 7;
    Lbfgsb made = Lbfgsb::create(std::move(s)).value();
    EXPECT_TRUE(made.set_provides(Provides{}).has_value());
    return made;
}

Mma mma() {
    algorithm::mma::MmaSettings s{.real = box()};
    s.seed = 8;
    return Mma::create(std::move(s)).value();
}

NelderMead nelder_mead() {
    algorithm::nelder_mead::NelderMeadSettings s{.real = box()};
    s.seed = 9;
    return NelderMead::create(std::move(s)).value();
}

template <class A>
std::vector<typename A::Genome> asked_genomes(A& algorithm) {
    const auto ask = algorithm.ask();
    std::vector<typename A::Genome> out;
    for (std::size_t j = 0; j < ask.size(); ++j) out.push_back(ask.at(j).genome);
    return out;
}

template <class A>
void check_turns(A (*make)()) {
    A requested = make(), fresh = make();
    // Before the first tell there is nothing to evaluate again: the call succeeds and
    // the first ask is the one a fresh algorithm makes.
    ASSERT_TRUE(Control<A>::reevaluate(requested).has_value());
    const auto first = asked_genomes(requested);
    EXPECT_EQ(first, asked_genomes(fresh));
    ASSERT_FALSE(first.empty());
    const auto pending = Control<A>::reevaluate(requested);
    ASSERT_FALSE(pending.has_value());
    EXPECT_FALSE(pending.error().outside_call);
    EXPECT_EQ(pending.error().message, "a re-evaluation can only start after a `tell` and before the next `ask`");
    // The refusal changed nothing: the same ask is still out.
    EXPECT_EQ(asked_genomes(requested), first);
}

TEST(ControlLocal, ReevaluationWaitsForATellAndIsRefusedWhileAnAskIsOut) {
    check_turns<IntegerSearch>(&integer_search);
    check_turns<FirstOrder>(&first_order);
    check_turns<Lbfgsb>(&lbfgsb);
    check_turns<Mma>(&mma);
    check_turns<NelderMead>(&nelder_mead);
}

// L-BFGS-B's getter reads the method's accessors; a name it does not know is refused as
// every getter refuses one.
TEST(ControlLocal, LbfgsbReadsBeforeAndAfterItsGradientsAreResolved) {
    algorithm::lbfgsb::LbfgsbSettings s{.real = Real::create(std::vector<Bound>{{-2, 2}, {-2, 2}}).value(), .memory = 4};
    s.seed = 5;
    Lbfgsb method = Lbfgsb::create(std::move(s)).value();
    const std::pair<const char*, const char*> before[] = {
        {"gradients", "\"forward\""},  // Auto until resolved
        {"converged", "null"},
        {"projected_gradient", "null"},  // nothing evaluated yet
        {"memory", "4"},
        {"pairs", "0"},
        {"iterations", "0"},
        {"restart_count", "0"},
        {"gradient_evaluations", "0"},
    };
    for (const auto& [name, text] : before) EXPECT_EQ(Control<Lbfgsb>::get(method, name).value(), text) << name;
    ASSERT_TRUE(method.set_provides({.gradient = true}).has_value());
    EXPECT_EQ(Control<Lbfgsb>::get(method, "gradients").value(), "\"supplied\"");
    const auto unknown = Control<Lbfgsb>::get(method, "step");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message, "the algorithm has no setting `step` to control");
}

TEST(ControlLocal, AMemoryThatCannotBeHadLeavesTheModel) {
    Lbfgsb method = lbfgsb();
    // 2^20 pairs need 11 · 2^40 scratch and model values: refused before any allocation.
    EXPECT_THROW((void)Control<Lbfgsb>::set(method, "memory", "1048576"), std::bad_alloc);
    EXPECT_EQ(*Control<Lbfgsb>::get(method, "memory"), "10");
    const auto unfit = Control<Lbfgsb>::set(method, "memory", "4294967296");
    ASSERT_FALSE(unfit.has_value());
    EXPECT_EQ(unfit.error().message,
              "invalid setting `control.memory`: 4294967296 correction pairs of 2 genes don't fit in memory");
    ASSERT_TRUE(Control<Lbfgsb>::set(method, "memory", "3").has_value());
    EXPECT_EQ(*Control<Lbfgsb>::get(method, "memory"), "3");
    EXPECT_EQ(method.model().memory(), 3u);
}

}  // namespace control_local_test
}  // namespace quorlane::run
