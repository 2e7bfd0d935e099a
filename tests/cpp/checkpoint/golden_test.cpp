// Checkpoint files of every resumable single-objective type (and of NSGA-II over trees,
// which shares the tree records) after a few generations, against files written on
// x86-64 (tests/cpp/checkpoint/golden/); the same test runs on aarch64 under the
// emulator, so the files are the same bytes on both. Each file is then
// resumed and run on beside the algorithm that wrote it: both must stay the same bytes.
// QUORLANE_WRITE_GOLDEN=1 writes the files anew.

#include <gtest/gtest.h>

#include "golden.hpp"
#include "tree_fixtures.hpp"
#include "../de/de_fixtures.hpp"
#include "../ga/ga_fixtures.hpp"
#include "../islands/islands_fixtures.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/bo_codec.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/continuation_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/neat_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"

namespace quorlane::checkpoint::golden_test {
namespace {

namespace ga = algorithm::ga;
namespace de = algorithm::de;
namespace isl = algorithm::islands;

// These bytes are part of every golden file and are compared again after loading, so changing the
// text means writing all the files anew.
constexpr std::string_view settings_text = R"({"golden":true})";

// Plain arithmetic only, so that every platform computes the same values.
double bowl(std::span<const double> x) {
    double s = 0;
    // The two factors differ, so this is no sum of squares and can be negative: x[0] = 0.25 alone
    // gives 0.25 * -0.25 = -0.0625. mma_step holds the derivative by hand and has to change with
    // it.
    for (std::size_t i = 0; i < x.size(); ++i) s += (x[i] - 0.5 * static_cast<double>(i)) * (x[i] - 0.5);
    return s;
}

// Runs one generation: asks, scores each genome by the first branch its type fits, and tells the
// values in the order asked. The last branch takes indexable integer genomes, such as
// permutations: {2, 0, 1} scores (2 - 2) + (0 - 0) + (3 - 1) = 2.
template <class A>
void step(A& a) {
    const auto ask = a.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& g = ask.at(j).genome;
        double v = 0;
        // The remainders are taken on the integers before the conversion, so the doubles are small
        // and exact.
        if constexpr (requires { g.words; }) v = static_cast<double>(g.words[0] % 1009) - static_cast<double>(g.words.back() % 13);
        else if constexpr (requires { g.genes; }) v = bowl(g.genes) + g.step;
        else if constexpr (std::is_same_v<std::decay_t<decltype(g)>, std::vector<double>>) v = bowl(g);
        else
            for (std::size_t i = 0; i < g.size(); ++i)
                v += static_cast<double>(g[i]) * static_cast<double>(i + 1) - static_cast<double>(g[i] % 3);
        values.push_back(Fitness{v, 0});
    }
    // A failed ASSERT leaves only this function, which is why it returns void; the caller's loop
    // goes on to its next step.
    ASSERT_TRUE(a.tell(values));
}

// Wraps the step template in a lambda, since a template's name alone can't be deduced as an
// argument. `name` picks the golden file. Changing the settings, a seed or `before` can change its
// bytes, while `after` only sets how far the resumed copy is compared.
template <class A>
void check(const char* name, A a, int before, int after) {
    check_golden(name, settings_text, std::move(a), before, after, [](A& x) { step(x); });
}

TEST(GoldenCheckpoints, GeneticAlgorithms) {
    using namespace ga::fixtures;
    check("ga_permutation", make(permutation_settings(10)), 4, 3);
    auto real = real_settings(9);
    // The files are compared byte for byte, so breeding in parallel must not let the order in
    // which threads finish reach the saved state.
    real.parallel_breeding = true;
    check("ga_real", *ga::RealGa::create(std::move(real)), 4, 3);
    check("ga_integer", *ga::IntegerGa::create(integer_settings(8)), 4, 3);
    check("ga_binary", *ga::BinaryGa::create(binary_settings(8, 70)), 4, 3);
    check("ga_adaptive", *ga::AdaptiveRealGa::create(adaptive_settings(8)), 4, 3);
}

// The tree runs, scored by plain arithmetic on the trees' constants and sizes.
TEST(GoldenCheckpoints, Trees) {
    namespace tf = tree_fixtures;
    // Trees need a scoring of their own, so this goes to check_golden with the fixtures' step in
    // place of the generic one.
    auto tree_check = [](const char* name, auto a, int before, int after) {
        using A = decltype(a);
        check_golden(name, settings_text, std::move(a), before, after, [](A& x) { tf::step(x); });
    };
    tree_check("ga_tree", tf::make_ga(6), 4, 3);
    tree_check("islands_ga_tree", tf::make_islands(), 5, 3);
    tree_check("nsga2_tree_2", tf::make_nsga2(), 4, 3);
}

TEST(GoldenCheckpoints, DifferentialEvolution) {
    using namespace de::de_test;
    de::DeSettings shade = plain(8, de::CurrentToPBest{}, de::Shade{5});
    shade.restarts = de::OnStagnation{1e-3, 2};
    shade.parallel_breeding = true;
    check("de_shade", make(std::move(shade)), 6, 4);
    de::DeSettings reduced = plain(12, de::CurrentToPBestRandomP{}, de::Shade{6});
    reduced.linear_reduction = de::LinearReduction{4, 120};
    check("de_l_shade", make(std::move(reduced)), 5, 4);
}

TEST(GoldenCheckpoints, Islands) {
    using namespace isl::islands_test;
    // Counted in steps, the save at 5 falls between the multiples 4 and 6 of the interval 2, and
    // the 3 steps after it pass both 6 and 8. The resumed run therefore has to carry its place
    // within the interval.
    check("islands_ga_real",
          isl::islands_test::model<ga::RealGa>({ga_island(6, 3, 1, true), ga_island(8, 3, 2)},
                                               {.topology = isl::Topology::Random, .interval = 2, .migrants = 1, .seed = 3}),
          5, 3);
    check("islands_de",
          isl::islands_test::model<de::De>({de_island({1, 2, 3, 4, 5}, 1), de_island({-1, -2, -3, -4}, 2)},
                                           {.topology = isl::Topology::Ring, .interval = 2, .migrants = 1, .seed = 4}),
          5, 3);
}

TEST(GoldenCheckpoints, EvolutionStrategies) {
    namespace es = algorithm::es;
    namespace pso = algorithm::pso;
    namespace cmaes = algorithm::cmaes;
    namespace oes = algorithm::open_es;
    // Five genes, each within [-2, 3]. It is const, so each of the four algorithms below takes its
    // own copy.
    const Real five = Real::create(Bound{-2, 3}, 5).value();
    es::EsSettings e{.parents = 3, .offspring = 7, .seed = 21, .genome = five};
    e.step_sizes = es::StepSizes::One;
    e.parallel_breeding = true;
    check("es", *es::Es::create(std::move(e)), 5, 3);
    check("pso_ring", *pso::Pso::create({.population_size = 7, .topology = {2}, .seed = 22, .representation = five}),
          5, 3);
    cmaes::CmaesSettings c{.seed = 23, .genome = five};
    c.restarts = cmaes::CmaesRestarts::Bipop;
    check("cmaes_bipop", *cmaes::Cmaes::create(std::move(c)), 6, 4);
    oes::OpenEsSettings o{.population_size = 6, .optimizer = oes::Adam{}, .seed = 24, .genome = five};
    o.evaluate_mean = true;
    o.parallel_breeding = true;
    check("open_es_adam", *oes::OpenEs::create(std::move(o)), 5, 3);
}

TEST(GoldenCheckpoints, GradientMethods) {
    namespace lb = algorithm::lbfgsb;
    // Saved inside a line search, with central differences over a fixed gene.
    lb::LbfgsbSettings l{.real = Real::create(std::vector<Bound>{{-2, 3}, {0.5, 0.5}, {-2, 3}, {-1, 4}}).value()};
    l.seed = 25;
    l.gradients = Gradients::Central{};
    l.memory = 2;
    l.restarts = 1;
    check("lbfgsb_central", *lb::Lbfgsb::create(std::move(l)), 13, 9);
    namespace fo = algorithm::first_order;
    fo::FirstOrderSettings f{.real = Real::create(Bound{-2, 3}, 4).value()};
    f.seed = 26;
    // The generic step tells only fitness values, so the gradient has to come from differences
    // between the points asked for: forward ones here, central ones above.
    f.gradients = Gradients::Forward{};
    // AdamW steps by running averages of past gradients and their squares. A resume that lost them
    // would move differently within the 5 compared steps.
    f.step = {.kind = fo::FirstOrderStep::Kind::Adamw, .learning_rate = 0.05, .weight_decay = 0.01};
    check("first_order_adamw", *fo::FirstOrder::create(std::move(f)), 6, 5);
    namespace nm = algorithm::nelder_mead;
    nm::NelderMeadSettings m{.real = Real::create(Bound{-2, 3}, 4).value()};
    m.seed = 27;
    m.speculative = true;
    m.restarts = 1;
    check("nelder_mead_speculative", *nm::NelderMead::create(std::move(m)), 9, 6);
    namespace ls = algorithm::local_search;
    // Tabu acceptance depends on recent moves as well as on the current solution, so the saved
    // state needs that memory for the 7 later steps to agree.
    ls::LocalSearchSettings<Permutation, op::OrderMutation> t{
        .neighbor = op::OrderMutation::swap(1),
        .acceptance = {.kind = ls::Acceptance::Kind::Tabu, .tenure = 5},
        .kind = Permutation::create(8).value(),
        .neighbors = 3};
    t.seed = 28;
    t.restart = ls::RestartRule{3, 2};
    check("local_search_tabu", *ls::LocalSearch<Permutation, op::OrderMutation>::create(std::move(t)), 9, 7);
}

// GCMMA on a bowl cut by one constraint, its derivatives told with each point.
void mma_step(algorithm::mma::Mma& m) {
    // Scores the single point of an ask and fills in only the extras that wanted_extras() names,
    // so the derivatives are left out whenever they aren't wanted.
    const auto ask = m.ask();
    const auto& x = ask.at(0).genome;
    const WantedExtras wanted = m.wanted_extras();
    // The constraint holds when g <= 0, and only the excess counts as violation: x[0] = 1 and x[2]
    // = 0.25 give g = 0.75, while x[0] = x[2] = 0 give -0.5 and a violation of 0.
    const double g = x[0] + x[2] - 0.5;
    Evaluations e;
    e.fitness.push_back(Fitness{bowl(x), g > 0 ? g : 0.0});
    e.extras.n = x.size();
    if (wanted.gradient) {
        std::vector<double> gradient(x.size());
        // The product rule applied to bowl's term: at i = 2 and x = 1 it gives (1 - 0.5) + (1 - 1)
        // = 0.5.
        for (std::size_t i = 0; i < x.size(); ++i)
            gradient[i] = (x[i] - 0.5) + (x[i] - 0.5 * static_cast<double>(i));
        e.extras.gradient = gradient;
    }
    if (wanted.constraint_values) {
        e.extras.m = 1;
        e.extras.constraints = std::vector<double>{g};
    }
    // One row of dg/dx for the one constraint. Its four entries are written out for the four genes
    // set in the Mma test, so another dimension there needs another row here.
    if (wanted.jacobian) e.extras.jacobian = std::vector<double>{1, 0, 1, 0};
    ASSERT_TRUE(m.tell_evaluations(e));
}

TEST(GoldenCheckpoints, Mma) {
    namespace mm = algorithm::mma;
    mm::MmaSettings s{.real = Real::create(Bound{-2, 3}, 4).value()};
    s.method = mm::MmaMethod::Gcmma;
    s.seed = 29;
    mm::Mma m = *mm::Mma::create(std::move(s));
    // Declared before the first step, and it has to agree with what mma_step can supply: one
    // constraint, the gradient and the Jacobian.
    ASSERT_TRUE(m.set_provides({.constraints = 1, .gradient = true, .jacobian = true}));
    check_golden("gcmma_constrained", settings_text, std::move(m), 5, 6, [](mm::Mma& x) { mma_step(x); });
}

// Accepts every stage and does nothing, so the hook itself adds nothing to the run being compared.
struct QuietStages final : algorithm::continuation::StageHook {
    Status on_stage(std::uint64_t) override { return {}; }
};

TEST(GoldenCheckpoints, StagedRun) {
    namespace lb = algorithm::lbfgsb;
    namespace staged = algorithm::continuation;
    lb::LbfgsbSettings l{.real = Real::create(Bound{-2, 3}, 3).value()};
    l.seed = 30;
    l.gradients = Gradients::Forward{};
    staged::ContinuationBuilder<lb::Lbfgsb> builder(*lb::Lbfgsb::create(std::move(l)));
    builder.stages(3).generations(4).keep(staged::Keep::Point).on_stage(std::make_shared<QuietStages>());
    check_golden("continuation_lbfgsb_point", settings_text, *std::move(builder).build(), 6, 5,
                 [](staged::Continuation<lb::Lbfgsb>& c) {
                     step(c);
                     // Called after every tell and required to succeed each time, not just where a
                     // stage ends. Both the saved run and the resumed one go through it, so they
                     // have to change stages at the same steps.
                     ASSERT_TRUE(c.advance_stage());
                 });
}

// Bayesian optimisation of the bowl cut by one constraint, told with each point; the
// saved state drops the fitted model, so the resumed run refits it before it proposes.
void bo_step(algorithm::bo::Bo<Real>& b) {
    const auto ask = b.ask();
    std::vector<Fitness> values;
    std::vector<double> rows;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& x = ask.at(j).genome;
        // The test fixes x[1] at 0.5, so this is x[0] - 0.5 and the constraint holds for x[0] up
        // to 0.5.
        const double c = x[0] + x[1] - 1.0;
        values.push_back(Fitness{bowl(x), c > 0 ? c : 0.0});
        // One value for each point, in the same order as `values`; the 1 passed to tell_with is
        // that row width and matches the one constraint declared through set_provides.
        rows.push_back(c);
    }
    ASSERT_TRUE(b.tell_with(values, std::span<const double>(rows), 1));
}

TEST(GoldenCheckpoints, BayesianOptimisation) {
    namespace bo = algorithm::bo;
    bo::BoSettings<Real> s{.representation = Real::create(std::vector<Bound>{{-1, 2}, {0.5, 0.5}, {-1, 2}}).value()};
    s.initial_points = 4;
    s.seed = 31;
    s.raw_samples = 32;
    s.acquisition_starts = 2;
    s.hyperparameter_starts = 2;
    s.batch = 2;
    s.fantasy = bo::Liar::Max;
    bo::Bo<Real> b = bo::Bo<Real>::create(std::move(s)).value();
    ASSERT_TRUE(b.set_provides(Provides{.constraints = 1}));
    // The 2 steps after the load depend on the refitted model, so equal bytes at the end mean the
    // refit led to the same proposals as the run that was never saved.
    check_golden("bo_real_constrained", settings_text, std::move(b), 3, 2, [](bo::Bo<Real>& x) { bo_step(x); });
}

// NEAT with raised structural rates, scored by plain arithmetic on the genes.
void neat_step(neat::Neat& a) {
    const auto ask = a.ask();
    std::vector<Fitness> values;
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const auto& g = ask.at(j).genome;
        // Each node adds 0.01, and each enabled connection its weight times -0.9, 0.1 or 1.1, by
        // its innovation number modulo 3. Five nodes and one enabled connection of weight 2 and
        // innovation 4 score 0.05 + 2 * 0.1 = 0.25. A resumed run that numbered new connections
        // differently would soon score differently too.
        double v = 0.01 * static_cast<double>(g.nodes.size());
        for (const auto& c : g.connections)
            if (c.enabled) v += c.weight * (static_cast<double>(c.innovation % 3) - 0.9);
        values.push_back(Fitness{v, 0});
    }
    ASSERT_TRUE(a.tell(values));
}

TEST(GoldenCheckpoints, Neat) {
    neat::NeatSettings s;
    s.inputs = 3;
    s.outputs = 2;
    s.population_size = 24;
    // Higher rates for new nodes and connections make it likely that the 8 steps before the save
    // grow networks past their starting shape, so the file holds more than the initial genes.
    s.add_node = 0.3;
    s.add_connection = 0.5;
    s.threshold = 1.5;
    s.seed = 32;
    check_golden("neat", settings_text, neat::Neat::create(s).value(), 8, 6, [](neat::Neat& x) { neat_step(x); });
}

}  // namespace
}  // namespace quorlane::checkpoint
