// Checkpoint files of the resumable multi-objective types after a few generations,
// against files written on x86-64 (tests/cpp/checkpoint/golden/); the same test runs on
// aarch64 under the emulator. Each file is then resumed and run on beside the algorithm
// that wrote it: both must stay the same bytes. QUORLANE_WRITE_GOLDEN=1 writes the
// files anew.

#include <gtest/gtest.h>

#include "golden.hpp"
#include "../multi/nsga3_fixtures.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"

namespace quorlane::checkpoint::multi_golden_test {
namespace {

constexpr std::string_view settings_text = R"({"golden":"multi"})";

// Plain arithmetic only, so that every platform computes the same values: objective k
// is the squared distance of the genes to k / K, with a violation above 0.9.
// The algorithm's objective count: the length of its senses.
template <class A>
std::size_t objective_count(const A& a) {
    if constexpr (requires { a.senses(); }) return a.senses().size();
    else return a.objectives().size();
}

template <class A>
void step(A& a) {
    using Record = typename A::Individual::Record;
    const auto ask = a.ask();
    std::vector<Record> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& x = ask.at(j).genome;
        auto point = Record::Values::zeros(objective_count(a));
        for (std::size_t k = 0; k < point.size(); ++k) {
            const double centre = static_cast<double>(k) / static_cast<double>(point.size());
            for (double v : x) point[k] += (v - centre) * (v - centre);
        }
        values.push_back(*Record::create(point, x[0] > 0.9 ? x[0] - 0.9 : 0.0));
    }
    ASSERT_TRUE(a.tell(values));
}

template <class A>
void check(const char* name, A a, int before, int after) {
    check_golden(name, settings_text, std::move(a), before, after, [](A& x) { step(x); });
}

TEST(GoldenCheckpoints, MultiObjective) {
    using namespace multi::test;
    check("nsga2_real_3", value_or_throw(multi::RealNsga2::create(real_settings<3>(10, 5, 17))), 4, 3);
    check("nsga3_real_3", value_or_throw(multi::nsga3::RealNsga3::create(real3_settings<3>(lattice<3>(3), 12, 5, 18))),
          4, 3);

    // MOEA/D with PBI over the lattice of 3 divisions (10 subproblems), with the real
    // crossover and with differential evolution; SPEA2; SMS-EMOA breeding 4 a generation.
    auto moead_settings = [](auto crossover) {
        auto s = real_settings<3>(10, 5, 19);
        using A = multi::moead::Moead<Real, decltype(crossover), op::RealMutation>;
        const auto weights = lattice<3>(3);
        return typename A::Settings{.genome = std::move(s.genome),
                                    .objectives = s.objectives,
                                    .weights = std::vector<ObjectiveValues>(weights.begin(), weights.end()),
                                    .neighbors = 4,
                                    .neighbor_mating = 0.9,
                                    .max_replacements = 2,
                                    .decomposition = multi::moead::Decomposition::pbi(5),
                                    .seed = s.seed,
                                    .crossover = std::move(crossover),
                                    .mutate = std::move(s.variation.mutate),
                                    .crossover_rate = 0.9,
                                    .mutation_rate = 1.0};
    };
    check("moead_real_3",
          value_or_throw(multi::moead::RealMoead::create(moead_settings(real_settings<3>(2, 5, 1).variation.crossover))),
          4, 3);
    check("moead_real_de_3",
          value_or_throw(multi::moead::RealDeMoead::create(moead_settings(value_or_throw(
              multi::moead::DifferentialEvolutionCrossover::create(0.5, 0.9, multi::moead::DeRepair::Bounce))))),
          4, 3);
    auto spea2 = real_settings<3>(10, 5, 20);
    check("spea2_real_3",
          value_or_throw(multi::RealSpea2::create({.genome = std::move(spea2.genome),
                                                      .objectives = spea2.objectives,
                                                      .population_size = spea2.population_size,
                                                      .seed = spea2.seed,
                                                      .variation = std::move(spea2.variation)})),
          4, 3);
    auto sms = real_settings<3>(10, 5, 21);
    check("sms_emoa_real_3",
          value_or_throw(multi::RealSmsEmoa::create({.genome = std::move(sms.genome),
                                                        .objectives = sms.objectives,
                                                        .population_size = sms.population_size,
                                                        .offspring = 4,
                                                        .seed = sms.seed,
                                                        .variation = std::move(sms.variation)})),
          4, 3);
}

}  // namespace
}  // namespace quorlane::checkpoint
