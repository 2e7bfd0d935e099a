// NEAT under control: re-evaluation waits for a tell, is refused while an ask is out,
// and makes the next tell forget the best values learnt from the old ones; a best
// fitness that is not finite reads as null.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "run/control/neat.hpp"

namespace quorlane::run {
namespace control_neat_test {

using neat::Neat;

Neat small_neat() {
    neat::NeatSettings s;
    s.seed = 21;
    s.inputs = 2;
    s.outputs = 1;
    s.population_size = 6;
    return Neat::create(s).value();
}

std::vector<neat::NeatNetwork> asked(Neat& n) {
    const auto ask = n.ask();
    std::vector<neat::NeatNetwork> out;
    for (std::size_t j = 0; j < ask.size(); ++j) out.push_back(ask.at(j).genome);
    return out;
}

void tell_all(Neat& n, double first) {
    std::vector<Fitness> f;
    for (std::size_t j = 0; j < n.pending().size(); ++j) f.push_back(Fitness{first + static_cast<double>(j), 0});
    ASSERT_TRUE(n.tell(f).has_value());
}

TEST(ControlNeat, ReevaluationWaitsForATellAndIsRefusedWhileAnAskIsOut) {
    Neat requested = small_neat(), fresh = small_neat();
    ASSERT_TRUE(Control<Neat>::reevaluate(requested).has_value());  // nothing evaluated yet
    EXPECT_FALSE(requested.reevaluate());
    const auto first = asked(requested);
    EXPECT_EQ(first, asked(fresh));
    const auto pending = Control<Neat>::reevaluate(requested);
    ASSERT_FALSE(pending.has_value());
    EXPECT_FALSE(pending.error().outside_call);
    EXPECT_EQ(pending.error().message, "a re-evaluation can only start after a `tell` and before the next `ask`");
    EXPECT_FALSE(requested.reevaluate());
    EXPECT_EQ(asked(requested), first);  // the same ask is still out
}

TEST(ControlNeat, AReevaluatedPopulationForgetsTheOldBestValues) {
    Neat n = small_neat();
    asked(n);
    tell_all(n, 10.0);  // values 10 to 15
    const std::uint64_t generation = n.generation();
    const auto told = std::vector<neat::NeatIndividual>(n.population().begin(), n.population().end());
    ASSERT_TRUE(Control<Neat>::reevaluate(n).has_value());
    ASSERT_TRUE(Control<Neat>::reevaluate(n).has_value());
    const auto again = asked(n);
    ASSERT_EQ(again.size(), told.size());
    for (std::size_t j = 0; j < again.size(); ++j) EXPECT_EQ(again[j], told[j].genome);
    tell_all(n, 1.0);  // values 1 to 6: all below the old ones
    EXPECT_EQ(n.generation(), generation);
    EXPECT_EQ(n.best()->fitness->value, 6.0);
    double best_of_species = -1;
    for (const neat::Species& s : n.species()) {
        ASSERT_TRUE(s.best.has_value());
        EXPECT_LE(s.best->value, 6.0);
        EXPECT_EQ(s.last_improved, generation);
        best_of_species = std::max(best_of_species, s.best->value);
    }
    EXPECT_EQ(best_of_species, 6.0);
    // The mark is gone: the next ask breeds.
    EXPECT_NE(asked(n), again);
}

TEST(ControlNeat, ANonFiniteBestFitnessReadsAsNull) {
    Neat n = small_neat();
    asked(n);
    std::vector<Fitness> f(n.pending().size(), Fitness{1.0, 0});
    f[0].value = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(n.tell(f).has_value());
    const auto text = Control<Neat>::get(n, "species");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->rfind("[{\"best_fitness\":null,\"created\":0,\"id\":0,\"improved\":0,\"members\":[0,", 0), 0u)
        << *text;
}

}  // namespace control_neat_test
}  // namespace quorlane::run
