#pragma once
// Small tree runs for the checkpoint tests: the genetic algorithm, its island model and
// NSGA-II over trees of x, y, add and mul, and a step that scores each tree with plain
// arithmetic (the same values on every platform).

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "checkpoint/tree_codec.hpp"
#include "config/enums.hpp"
#include "gp/primitives.hpp"

namespace quorlane::checkpoint::tree_fixtures {

using Op = gp::trees::Op;
using algorithm::ga::TreeGa;
using algorithm::islands::TreeGaIslands;
using multi::TreeNsga2;

// x, y, add and mul over "real" with constants in [-1, 1]; trees up to depth
// `max_depth` and `max_size` nodes, first drawn of depths 1 to `init_depth`.
inline TreeRepresentation representation(std::uint64_t max_depth = 6, std::uint64_t max_size = 40,
                                         std::uint64_t init_depth = 3) {
    using gp::Math, gp::MathCode, gp::Type;
    const Type real{0};
    std::vector<gp::Primitive<Op>> primitives{
        {"add", Math::of(MathCode::Add), {real, real}, real},
        {"mul", Math::of(MathCode::Mul), {real, real}, real},
        {"x", Math::variable_number(0), {}, real},
        {"y", Math::variable_number(1), {}, real},
    };
    auto set = gp::PrimitiveSet<Op>::user({"real"}, std::move(primitives), {{real, *gp::Constants::uniform(-1, 1)}},
                                         real);
    return *TreeRepresentation::create(std::move(*set),
                                       {gp::representation::Init::Method::RampedHalfAndHalf, 1, init_depth},
                                       max_depth, max_size);
}

// The mutation mix and the crossover the runs use.
inline gp::TreeMutate mix() {
    return gp::Mutations{{gp::SubtreeMutation{2}, gp::HoistMutation{}, gp::ConstantMutation{0.3},
                          gp::PointMutation{op::MutationAmount::count(1)}},
                         {1.0, 0.5, 1.0, 1.0}};
}

inline TreeGa::Settings ga_settings(std::uint64_t seed) {
    TreeGa::Settings s{.select = op::AnySelect(op::Tournament{3}),
                       .crossover = gp::TreeCrossover(gp::SubtreeCrossover{0.9}),
                       .mutate = mix(),
                       .genome = representation()};
    s.population_size = 12;
    s.seed = seed;
    return s;
}

inline TreeGa make_ga(std::uint64_t seed) {
    auto ga = TreeGa::create(ga_settings(seed));
    EXPECT_TRUE(ga);
    return std::move(*ga);
}

inline TreeGaIslands make_islands() {
    std::vector<TreeGa> members;
    members.push_back(make_ga(1));
    members.push_back(make_ga(2));
    members.push_back(make_ga(3));
    auto model = TreeGaIslands::create(std::move(members),
                                       {.topology = algorithm::islands::Topology::Random, .interval = 2, .migrants = 1,
                                        .seed = 5});
    EXPECT_TRUE(model);
    return std::move(*model);
}

inline TreeNsga2 make_nsga2() {
    TreeNsga2::Settings s{.genome = representation(),
                          .variation = {.crossover = gp::TreeCrossover(gp::OnePointCrossover{}), .mutate = mix()}};
    s.objectives = {config::Objective::Minimize, config::Objective::Minimize};
    s.population_size = 12;
    s.seed = 8;
    auto nsga2 = TreeNsga2::create(std::move(s));
    EXPECT_TRUE(nsga2);
    return std::move(*nsga2);
}

// The sum of the constants and the node count: a score that moves with every variation.
inline std::pair<double, double> score(const gp::Tree& tree) {
    double constants = 0;
    for (const gp::Node& node : tree.nodes)
        if (const auto* c = std::get_if<gp::ConstantNode>(&node)) constants += c->value;
    return {constants * constants, static_cast<double>(tree.size())};
}

template <class A>
void step(A& a) {
    using Record = typename A::Individual::Record;
    const auto ask = a.ask();
    std::vector<Record> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto [error, size] = score(ask.at(j).genome);
        if constexpr (std::is_same_v<Record, Fitness>) values.push_back(Fitness{error + 0.01 * size, 0.0});
        else values.push_back(*Record::create({error, size}, 0.0));
    }
    ASSERT_TRUE(a.tell(values));
}

}  // namespace quorlane::checkpoint::tree_fixtures
