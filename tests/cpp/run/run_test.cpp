// The core run reached without Python: every route's settings reader fills the
// written-out defaults of omitted keys, every route refuses in its fixed order with
// the user's texts, and a run driven through fake hooks ends with its record.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "config/run.hpp"
#include "run/cmaes.hpp"
#include "run/lbfgsb.hpp"
#include "run/de.hpp"
#include "run/drive.hpp"
#include "run/es.hpp"
#include "run/first_order.hpp"
#include "run/ga.hpp"
#include "run/islands.hpp"
#include "run/local_search.hpp"
#include "run/bo.hpp"
#include "run/nelder_mead.hpp"
#include "run/open_es.hpp"
#include "run/problem.hpp"
#include "run/pso.hpp"
#include "run/run.hpp"

namespace quorlane::run::run_test {
namespace {

const std::string kReal = R"({"type": "real", "bounds": [[-1, 1], [-2, 2], [0, 3]]})";
const std::string kBinary = R"({"type": "binary", "length": 4})";
const std::string kInteger = R"({"type": "integer", "bounds": [[0, 5], [0, 5]]})";
const std::string kPermutation = R"({"type": "permutation", "length": 4})";
const std::string kAdaptive = R"({"type": "adaptive_real", "bounds": [[0, 1], [0, 1]], "initial_step": 0.1})";
const std::string kOne = R"(["minimize"])";
const std::string kTwo = R"(["minimize", "minimize"])";
const std::string kGenerations = R"({"generations": 2})";

std::string configuration(const std::string& genome, const std::string& algorithm, const std::string& objectives = kOne,
                          const std::string& stop = kGenerations) {
    return R"({"genome": )" + genome + R"(, "algorithm": )" + algorithm + R"(, "objectives": )" + objectives +
           R"(, "stop": )" + stop + "}";
}

config::Run read(const std::string& text) {
    auto read = config::read_configuration(text);
    EXPECT_TRUE(read.has_value()) << text << ": " << (read ? "" : read.error());
    return read ? read->run : config::Run{};
}

Real real3() { return *Real::create(std::vector<Bound>{{-1, 1}, {-2, 2}, {0, 3}}); }

// ---- defaults -------------------------------------------------------------------

const std::string kGaOperators =
    R"("select": {"type": "tournament", "size": 2}, "crossover": {"type": "uniform"}, "mutate": {"type": "gaussian", "sigma": 0.1, "rate": 0.5})";

struct DefaultsRow {
    const char* name;
    std::string algorithm;  // the smallest record the configuration reads
    std::function<void(const config::Run&)> check;
};

TEST(RunSettings, OmittedKeysTakeTheirDefaults) {
    const DefaultsRow rows[] = {
        {"ga", R"({"type": "ga", "population_size": 10, )" + kGaOperators + "}",
         [](const config::Run& run) {
             auto made = single_objective(std::get<config::Ga>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->population_size, std::optional<std::uint64_t>(10));
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_FALSE(made->memetic.has_value());
             EXPECT_EQ(made->crossover_rate, 0.9);
             EXPECT_EQ(made->mutation_rate, 1.0);
             EXPECT_EQ(made->scheme, algorithm::ga::Scheme::generational(1));  // one elite kept
             EXPECT_TRUE(made->initial_genomes.empty());
             EXPECT_TRUE(made->minimize);
             EXPECT_FALSE(made->parallel_breeding);
         }},
        {"de", R"({"type": "de"})",
         [](const config::Run& run) {
             auto made = de_settings(std::get<config::De>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             namespace de = algorithm::de;
             EXPECT_EQ(made->population_size, 100u);
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_FALSE(made->linear_reduction.has_value());
             const auto* strategy = std::get_if<de::CurrentToPBestRandomP>(&made->strategy);
             ASSERT_NE(strategy, nullptr);
             EXPECT_EQ(strategy->max_p, 0.2);
             EXPECT_EQ(strategy->archive, 1.0);
             const auto* control = std::get_if<de::Shade>(&made->control);
             ASSERT_NE(control, nullptr);
             EXPECT_EQ(control->memory, 100u);
             ASSERT_TRUE(made->restarts.has_value());
             EXPECT_EQ(made->restarts->tolerance, 1e-12);
             EXPECT_EQ(made->restarts->patience, 200u);
             EXPECT_TRUE(made->initial_genomes.empty());
             EXPECT_FALSE(made->parallel_breeding);
             EXPECT_TRUE(made->minimize);
         }},
        {"de l_shade", R"({"type": "de", "l_shade": 50000})",
         [](const config::Run& run) {
             auto made = de_settings(std::get<config::De>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             namespace de = algorithm::de;
             EXPECT_EQ(made->population_size, 18u * 3u);  // 18 per gene
             ASSERT_TRUE(made->linear_reduction.has_value());
             EXPECT_EQ(made->linear_reduction->min_size, 4u);
             EXPECT_EQ(made->linear_reduction->evaluations, 50000u);
             const auto* strategy = std::get_if<de::CurrentToPBest>(&made->strategy);
             ASSERT_NE(strategy, nullptr);
             EXPECT_EQ(strategy->p, 0.11);
             EXPECT_EQ(strategy->archive, 2.6);
             const auto* control = std::get_if<de::Shade>(&made->control);
             ASSERT_NE(control, nullptr);
             EXPECT_EQ(control->memory, 6u);
             EXPECT_FALSE(made->restarts.has_value());
         }},
        {"es", R"({"type": "es", "parents": 5, "offspring": 35})",
         [](const config::Run& run) {
             auto made = es_settings(std::get<config::algorithm::Es>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             namespace es = algorithm::es;
             EXPECT_EQ(made->parents, std::optional<std::uint64_t>(5));
             EXPECT_EQ(made->offspring, std::optional<std::uint64_t>(35));
             EXPECT_FALSE(made->seed.has_value());
             // Absent: the strategy's own rule (all parents, intermediate) applies.
             EXPECT_FALSE(made->recombination.has_value());
             EXPECT_EQ(made->initial_step, 0.3);
             EXPECT_EQ(made->selection, es::EsSelection::Comma);
             EXPECT_EQ(made->step_sizes, es::StepSizes::PerGene);
             EXPECT_TRUE(made->initial_genomes.empty());
             EXPECT_FALSE(made->parallel_breeding);
         }},
        {"es dominant", R"({"type": "es", "parents": 5, "offspring": 35, "recombination": "dominant"})",
         [](const config::Run& run) {
             auto made = es_settings(std::get<config::algorithm::Es>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             ASSERT_TRUE(made->recombination.has_value());
             EXPECT_EQ(made->recombination->kind, algorithm::es::Recombination::Dominant);
             EXPECT_EQ(made->recombination->rho, 5u);  // all parents
         }},
        {"es rho", R"({"type": "es", "parents": 5, "offspring": 35, "rho": 2})",
         [](const config::Run& run) {
             auto made = es_settings(std::get<config::algorithm::Es>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             ASSERT_TRUE(made->recombination.has_value());
             EXPECT_EQ(made->recombination->kind, algorithm::es::Recombination::Intermediate);
             EXPECT_EQ(made->recombination->rho, 2u);
         }},
        {"cmaes", R"({"type": "cmaes"})",
         [](const config::Run& run) {
             auto made = cmaes_settings(std::get<config::algorithm::Cmaes>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_FALSE(made->population_size.has_value());  // chosen from the genome
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_FALSE(made->initial_mean.has_value());
             EXPECT_EQ(made->initial_step, 0.3);
             EXPECT_EQ(made->min_step, 0.0);
             EXPECT_FALSE(made->diagonal);
             EXPECT_EQ(made->restarts, algorithm::cmaes::CmaesRestarts::Never);
             EXPECT_TRUE(made->minimize);
         }},
        {"lbfgsb", R"({"type": "lbfgsb"})",
         [](const config::Run& run) {
             auto made = lbfgsb_settings(std::get<config::algorithm::Lbfgsb>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->memory, 10u);
             EXPECT_EQ(made->gradients, Gradients(Gradients::Auto{}));
             EXPECT_EQ(made->gradient_tolerance, 1e-5);
             EXPECT_EQ(made->function_tolerance, 0x1p-52 * 1e7);
             EXPECT_EQ(made->max_line_search, 20u);
             EXPECT_FALSE(made->restarts.has_value());
             EXPECT_FALSE(made->keep_pairs);
             EXPECT_FALSE(made->initial_genome.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_TRUE(made->minimize);
         }},
        {"lbfgsb central step", R"({"type": "lbfgsb", "gradients": "central", "difference_step": 0.001})",
         [](const config::Run& run) {
             auto made = lbfgsb_settings(std::get<config::algorithm::Lbfgsb>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->gradients, Gradients(Gradients::Central{0.001}));
         }},
        {"nelder_mead", R"({"type": "nelder_mead"})",
         [](const config::Run& run) {
             auto made =
                 nelder_mead_settings(std::get<config::algorithm::NelderMead>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->coefficients.kind, algorithm::nelder_mead::NelderMeadCoefficients::Kind::Adaptive);
             EXPECT_FALSE(made->initial_step.absolute);
             EXPECT_EQ(made->initial_step.value, 0.1);
             EXPECT_EQ(made->tolerance, 1e-9);
             EXPECT_FALSE(made->speculative);
             EXPECT_FALSE(made->restarts.has_value());
             EXPECT_FALSE(made->initial_genome.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_TRUE(made->minimize);
         }},
        {"bo", R"({"type": "bo"})",
         [](const config::Run& run) {
             auto made = bo_settings(std::get<config::Bo>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_FALSE(made->initial_points.has_value());
             EXPECT_TRUE(made->initial_genomes.empty());
             EXPECT_EQ(made->acquisition, algorithm::bo::Acquisition{});
             EXPECT_EQ(made->acquisition.kind, algorithm::bo::Acquisition::Kind::LogExpectedImprovement);
             EXPECT_EQ(made->kernel, model::Kernel::Matern52);
             EXPECT_EQ(made->noise, model::NoiseConfig::fixed(0.0));
             EXPECT_EQ(made->output, algorithm::bo::OutputTransform::Standardize);
             EXPECT_EQ(made->raw_samples, 1000u);
             EXPECT_EQ(made->acquisition_starts, 10u);
             EXPECT_EQ(made->hyperparameter_starts, 5u);
             EXPECT_EQ(made->batch, 1u);
             EXPECT_FALSE(made->fantasy.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_TRUE(made->minimize);
         }},
        {"nelder_mead absolute step", R"({"type": "nelder_mead", "initial_step": 0.5, "initial_step_absolute": 2.0, "coefficients": "standard"})",
         [](const config::Run& run) {
             auto made =
                 nelder_mead_settings(std::get<config::algorithm::NelderMead>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_TRUE(made->initial_step.absolute);
             EXPECT_EQ(made->initial_step.value, 2.0);
             EXPECT_EQ(made->coefficients.kind, algorithm::nelder_mead::NelderMeadCoefficients::Kind::Standard);
         }},
        {"first_order adam", R"({"type": "first_order", "step": {"type": "adam"}})",
         [](const config::Run& run) {
             auto made =
                 first_order_settings(std::get<config::algorithm::FirstOrder>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->step.kind, algorithm::first_order::FirstOrderStep::Kind::Adam);
             EXPECT_EQ(made->step.learning_rate, 0.001);
             EXPECT_EQ(made->step.beta1, 0.9);
             EXPECT_EQ(made->step.beta2, 0.999);
             EXPECT_EQ(made->step.epsilon, 1e-8);
             EXPECT_EQ(made->gradients, Gradients(Gradients::Auto{}));
             EXPECT_EQ(made->gradient_tolerance, 1e-6);
             EXPECT_EQ(made->step_tolerance, 1e-12);
             EXPECT_FALSE(made->restarts.has_value());
             EXPECT_FALSE(made->initial_genome.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_TRUE(made->minimize);
         }},
        {"first_order central step", R"({"type": "first_order", "step": {"type": "nesterov", "learning_rate": 0.1, "momentum": 0.5}, "gradients": "central", "difference_step": 0.001})",
         [](const config::Run& run) {
             auto made =
                 first_order_settings(std::get<config::algorithm::FirstOrder>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->gradients, Gradients(Gradients::Central{0.001}));
             EXPECT_EQ(made->step.kind, algorithm::first_order::FirstOrderStep::Kind::Nesterov);
             EXPECT_EQ(made->step.learning_rate, 0.1);
             EXPECT_EQ(made->step.momentum, 0.5);
         }},
        {"local_search", R"({"type": "local_search", "neighbor": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}})",
         [](const config::Run& run) {
             auto made =
                 local_search_settings(std::get<config::algorithm::LocalSearch>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->neighbors, 1u);
             EXPECT_EQ(made->acceptance.kind, algorithm::local_search::Acceptance::Kind::NotWorse);
             EXPECT_FALSE(made->restart.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_TRUE(made->minimize);
         }},
        {"pso", R"({"type": "pso", "population_size": 30})",
         [](const config::Run& run) {
             auto made = pso_settings(std::get<config::algorithm::Pso>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->population_size, std::optional<std::uint64_t>(30));
             EXPECT_FALSE(made->topology.ring.has_value());
             EXPECT_FALSE(made->seed.has_value());
             EXPECT_EQ(made->inertia, 0.7298);
             EXPECT_EQ(made->acceleration.first, 1.49618);
             EXPECT_EQ(made->acceleration.second, 1.49618);
             EXPECT_EQ(made->max_velocity, 1.0);
             EXPECT_TRUE(made->initial_genomes.empty());
         }},
        {"open_es", R"({"type": "open_es", "population_size": 50})",
         [](const config::Run& run) {
             auto made =
                 open_es_settings(std::get<config::algorithm::OpenEs>(run.algorithm), real3(), run.objectives);
             ASSERT_TRUE(made.has_value()) << made.error();
             EXPECT_EQ(made->population_size, std::optional<std::uint64_t>(50));
             EXPECT_EQ(made->sigma, 0.02);
             const auto* adam = std::get_if<algorithm::open_es::Adam>(&made->optimizer);
             ASSERT_NE(adam, nullptr);
             EXPECT_EQ(adam->learning_rate, 0.01);
             EXPECT_EQ(adam->beta1, 0.9);
             EXPECT_EQ(adam->beta2, 0.999);
             EXPECT_EQ(made->weight_decay, 0.0);
             EXPECT_FALSE(made->evaluate_mean);
             EXPECT_FALSE(made->initial_mean.has_value());
             EXPECT_FALSE(made->parallel_breeding);
             EXPECT_FALSE(made->seed.has_value());
         }},
        {"islands", R"({"type": "islands", "islands": [{"type": "de"}, {"type": "de"}]})",
         [](const config::Run& run) {
             const auto made = island_settings(std::get<config::algorithm::Islands>(run.algorithm));
             EXPECT_EQ(made.topology, algorithm::islands::Topology::Ring);
             EXPECT_EQ(made.interval, 10u);
             EXPECT_EQ(made.migrants, 2u);
             EXPECT_FALSE(made.seed.has_value());
         }},
    };
    for (const DefaultsRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(read(configuration(kReal, row.algorithm)));
    }
}

// The genetic algorithm over each list kind: the kind's own operators from the
// record, the same defaults for the rest.
template <class G>
void check_list_ga(const G& genome, const std::string& genome_text, const std::string& operators) {
    const config::Run run =
        read(configuration(genome_text, R"({"type": "ga", "population_size": 6, )" + operators + "}", R"(["maximize"])"));
    auto made = single_objective(std::get<config::Ga>(run.algorithm), genome, run.objectives);
    ASSERT_TRUE(made.has_value()) << made.error();
    EXPECT_EQ(made->population_size, std::optional<std::uint64_t>(6));
    EXPECT_EQ(made->crossover_rate, 0.9);
    EXPECT_EQ(made->mutation_rate, 1.0);
    EXPECT_EQ(made->scheme, algorithm::ga::Scheme::generational(1));
    EXPECT_FALSE(made->seed.has_value());
    EXPECT_FALSE(made->memetic.has_value());
    EXPECT_TRUE(made->initial_genomes.empty());
    EXPECT_FALSE(made->minimize);
    EXPECT_FALSE(made->parallel_breeding);
}

TEST(RunSettings, TheGeneticAlgorithmOfEveryListKindTakesTheSameDefaults) {
    const std::string select = R"("select": {"type": "tournament", "size": 2}, )";
    {
        SCOPED_TRACE("binary");
        check_list_ga(*Binary::create(4), kBinary,
                      select + R"("crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "rate": 0.1})");
    }
    {
        SCOPED_TRACE("integer");
        check_list_ga(*Integer::create(std::vector<IntegerBound>{{0, 5}, {0, 5}}), kInteger,
                      select + R"("crossover": {"type": "point", "points": 1}, "mutate": {"type": "uniform", "rate": 0.5})");
    }
    {
        SCOPED_TRACE("permutation");
        check_list_ga(*Permutation::create(4), kPermutation,
                      select + R"("crossover": {"type": "order"}, "mutate": {"type": "swap", "count": 1})");
    }
    {
        SCOPED_TRACE("adaptive real");
        check_list_ga(*AdaptiveReal::create(*Real::create(std::vector<Bound>{{0, 1}, {0, 1}}), 0.1), kAdaptive,
                      select + R"("crossover": {"type": "none"}, "mutate": {"type": "self_adaptive"})");
    }
}

// A maximized objective reaches every reader's sense.
TEST(RunSettings, TheObjectiveSenseReachesTheSettings) {
    const config::Run run = read(configuration(kReal, R"({"type": "cmaes"})", R"(["maximize"])"));
    auto made = cmaes_settings(std::get<config::algorithm::Cmaes>(run.algorithm), real3(), run.objectives);
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(made->minimize);
}

// ---- refusals -------------------------------------------------------------------

// Hooks for runs that must be refused before anything runs.
class RefusingHooks final : public Hooks {
public:
    AbortFlag abort_flag() const override { return abort_; }
    SourcePtr<std::vector<double>> fitness(Kind<std::vector<double>>) override { return nullptr; }
    SourcePtr<std::vector<std::int64_t>> fitness(Kind<std::vector<std::int64_t>>) override { return nullptr; }
    SourcePtr<std::vector<std::uint64_t>> fitness(Kind<std::vector<std::uint64_t>>) override { return nullptr; }
    SourcePtr<BinaryGenome> fitness(Kind<BinaryGenome>) override { return nullptr; }
    SourcePtr<AdaptiveRealGenome> fitness(Kind<AdaptiveRealGenome>) override { return nullptr; }
    void observe(const View<std::vector<double>>&) override {}
    void observe(const View<std::vector<std::int64_t>>&) override {}
    void observe(const View<std::vector<std::uint64_t>>&) override {}
    void observe(const View<BinaryGenome>&) override {}
    void observe(const View<AdaptiveRealGenome>&) override {}
    void run_released(Released&) override { ++carried; }

    int carried = 0;

private:
    AbortFlag abort_ = std::make_shared<std::atomic<bool>>(false);
};

enum class Asked { Nothing, Resume, Checkpoint, Control, Gradient, OnStage, OnStageFinished, ControlAndCheckpoint };

Request request_for(const config::Run& run, Asked asked) {
    Request request;
    request.stop = run.stop;
    request.objectives = run.objectives;
    switch (asked) {
    case Asked::Nothing: break;
    case Asked::Resume: request.checkpointing.resume = ResumeFile{"saved", "\x00\x01", {}}; break;
    case Asked::Checkpoint: request.checkpointing.checkpoint = "c"; break;
    case Asked::Control: request.given.control = true; break;
    case Asked::Gradient: request.given.gradient = true; break;
    case Asked::OnStage: request.given.on_stage = true; break;
    case Asked::OnStageFinished: request.given.on_stage_finished = true; break;
    case Asked::ControlAndCheckpoint:
        request.given.control = true;
        request.checkpointing.checkpoint = "c";
        request.given.gradient = true;
        break;
    }
    return request;
}

struct RefusalRow {
    std::string config;
    Asked asked;
    std::string message;
    const char* why;
};

const std::string kOneObjective =
    "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several";
const std::string kNoStop = "a run needs a stop condition: generations, evaluations, target, time or stagnation";
const std::string kBadSelect = R"("select": {"type": "tournament", "size": 0})";
const std::string kSelect = R"("select": {"type": "tournament", "size": 2})";
const std::string kOrder = R"("crossover": {"type": "order"})";
const std::string kUniform = R"("crossover": {"type": "uniform"})";
const std::string kSwap = R"("mutate": {"type": "swap", "count": 1})";
const std::string kBitFlip = R"("mutate": {"type": "bit_flip", "rate": 0.1})";
const std::string kGaussian = R"("mutate": {"type": "gaussian", "sigma": 0.1, "rate": 0.5})";

std::string ga(const std::string& parts, const std::string& extra = "") {
    return R"({"type": "ga", "population_size": 8, )" + parts + extra + "}";
}

TEST(RunRefusals, EveryRouteRefusesInItsOrder) {
    const std::string tournament_size = "invalid setting `Tournament.size`: must be between 1 and 16777216, got 0";
    const std::string order_on_real =
        "OrderCrossover doesn't work with real genomes; use SimulatedBinaryCrossover, BlendCrossover, "
        "ArithmeticCrossover, UniformCrossover, PointCrossover or NoCrossover";
    const std::string order_on_binary =
        "OrderCrossover doesn't work with binary genomes; use UniformCrossover, PointCrossover or NoCrossover";
    const std::string swap_on_binary = "SwapMutation doesn't work with binary genomes; use BitFlip";
    const std::string bit_flip_on_permutation =
        "BitFlip doesn't work with permutation genomes; use SwapMutation, InversionMutation, InsertionMutation or "
        "ScrambleMutation";
    const std::string gaussian_ok = kGaussian;
    const RefusalRow rows[] = {
        // the genome first, whatever the algorithm
        {configuration(R"({"type": "real", "bounds": [[1.0, 0.0]]})", R"({"type": "neat"})"), Asked::Nothing,
         "invalid setting `Real.bounds`: the range of gene 0 is empty: 1.0..=0.0", "real genome before neat"},
        {configuration(R"({"type": "binary", "length": 0})", R"({"type": "de"})"), Asked::Nothing,
         "invalid setting `Binary.length`: a binary genome needs at least 1 bit", "binary genome before de"},
        {configuration(R"({"type": "integer", "bounds": []})", R"({"type": "bo"})"), Asked::Nothing,
         "invalid setting `Integer.bounds`: an integer genome needs at least 1 gene", "integer genome before bo"},
        {configuration(R"({"type": "adaptive_real", "bounds": [[0, 1]], "initial_step": 0})", R"({"type": "neat"})"),
         Asked::Nothing, "invalid setting `AdaptiveReal.initial_step`: must be positive and finite, got 0",
         "adaptive step before neat"},
        {configuration(R"({"type": "network", "inputs": 2, "outputs": 1})", R"({"type": "cmaes"})"), Asked::Nothing,
         "a network genome is Neat's: use ql.Neat", "network genome"},
        {configuration(kInteger, R"({"type": "bo", "initial_points": 37})"), Asked::Nothing,
         "invalid setting `initial_points`: at most the 36 points of the lattice, got 37", "bo on integers: the lattice"},
        {configuration(kInteger, R"({"type": "bo", "initial_genomes": [[1, 2.5]]})", kTwo), Asked::Nothing,
         kOneObjective, "bo on integers: objectives before initial genomes"},
        {configuration(kInteger, R"({"type": "bo", "initial_genomes": [[1, 2.5]]})"), Asked::Nothing,
         "the initial genomes of an Integer genome are whole numbers, not 2.5", "bo on integers: a fractional gene"},
        // the genome kind against the algorithm
        {configuration(kReal, R"({"type": "neat"})"), Asked::Nothing,
         "Neat evolves its own networks: it takes no genome", "neat on reals"},
        {configuration(kPermutation, R"({"type": "cmaes"})"), Asked::Nothing, "Cmaes needs a Real genome",
         "cmaes on a list kind"},
        {configuration(kPermutation, R"({"type": "bo"})"), Asked::Nothing, "Bo needs a Real or an Integer genome",
         "bo on permutations"},
        {configuration(kReal, R"({"type": "mma", "asymptote_decrease": 0, "move_limit": 0})"), Asked::Nothing,
         "invalid setting `asymptote_decrease`: must be above 0 and at most 1, got 0", "mma's settings in order"},
        {configuration(kReal, R"({"type": "bo", "batch": 0})", kTwo), Asked::Nothing, kOneObjective, "bo objectives"},
        {configuration(kReal, R"({"type": "bo", "initial_genomes": [[0.0, 0.0, 5.0]]})"), Asked::Nothing,
         "invalid setting `initial_genomes`: gene 2 is 5, outside 0.0..=3.0", "bo initial genome outside"},
        {configuration(kReal, R"({"type": "bo", "raw_samples": 5, "acquisition_starts": 6})"), Asked::Nothing,
         "invalid setting `acquisition_starts`: must be at least 1 and at most the raw samples, 5, got 6",
         "bo starts above raw samples"},
        // ga: initial genomes, selection, crossover, mutation, objectives, construction
        {configuration(kBinary, ga(kBadSelect + ", " + kOrder + ", " + kSwap, R"(, "initial_genomes": [])"), kTwo),
         Asked::Nothing, "initial_genomes are the trees of a ql.gp.Gp genome", "initial genomes first"},
        {configuration(kReal, ga(kBadSelect + ", " + kOrder + ", " + kSwap), kTwo), Asked::Nothing, tournament_size,
         "selection before crossover"},
        {configuration(kReal, ga(kSelect + ", " + kOrder + ", " + kSwap), kTwo), Asked::Nothing, order_on_real,
         "real crossover before mutation"},
        {configuration(kBinary, ga(kSelect + ", " + kOrder + ", " + kSwap), kTwo), Asked::Nothing, order_on_binary,
         "binary crossover before mutation"},
        {configuration(kBinary, ga(kSelect + ", " + kUniform + ", " + kSwap), kTwo), Asked::Nothing, swap_on_binary,
         "mutation before objectives"},
        {configuration(kBinary, R"({"type": "ga", "population_size": 0, )" + kSelect + ", " + kUniform + ", " +
                                    kBitFlip + "}",
                       kTwo),
         Asked::Nothing, kOneObjective, "objectives before construction"},
        {configuration(kBinary, R"({"type": "ga", "population_size": 0, )" + kSelect + ", " + kUniform + ", " +
                                    kBitFlip + "}",
                       kOne, "{}"),
         Asked::Nothing, "invalid setting `population_size`: must be at least 1", "construction before the stop"},
        // de: objectives before construction, construction before the driver
        {configuration(kReal, R"({"type": "de", "population_size": 3})", kTwo), Asked::Nothing, kOneObjective,
         "de objectives"},
        {configuration(kReal, R"({"type": "de", "population_size": 3})", kOne, "{}"), Asked::Resume,
         "invalid setting `population_size`: differential evolution needs at least 4 individuals, got 3",
         "de construction"},
        // es, cmaes, pso, open_es: objectives, then construction
        {configuration(kReal, R"({"type": "es", "parents": 5, "offspring": 2})", kTwo), Asked::Nothing, kOneObjective,
         "es objectives"},
        {configuration(kReal, R"({"type": "cmaes", "initial_step": 2.0})", kTwo), Asked::Nothing, kOneObjective,
         "cmaes objectives"},
        {configuration(kReal, R"({"type": "pso"})", kTwo), Asked::Nothing, kOneObjective, "pso objectives"},
        {configuration(kReal, R"({"type": "pso"})"), Asked::Nothing, "`population_size` is needed",
         "pso construction"},
        {configuration(kReal, R"({"type": "open_es", "population_size": 4, "initial_mean": [0.0]})"), Asked::Nothing,
         "invalid setting `initial_mean`: expected 3 genes, got 1", "open_es initial mean"},
        // lbfgsb: objectives, difference_step against gradients, then construction
        {configuration(kPermutation, R"({"type": "lbfgsb"})"), Asked::Nothing, "Lbfgsb needs a Real genome",
         "lbfgsb on a list kind"},
        {configuration(kReal, R"({"type": "lbfgsb", "difference_step": 0.1, "memory": 0})", kTwo), Asked::Nothing,
         kOneObjective, "lbfgsb objectives"},
        {configuration(kReal, R"({"type": "lbfgsb", "difference_step": 0.1, "memory": 0})"), Asked::Nothing,
         "difference_step needs gradients=\"forward\" or \"central\"", "lbfgsb difference_step"},
        {configuration(kReal, R"({"type": "lbfgsb", "gradients": "supplied", "difference_step": 0.1})"),
         Asked::Nothing, "difference_step needs gradients=\"forward\" or \"central\"", "lbfgsb supplied step"},
        {configuration(kReal, R"({"type": "lbfgsb", "gradients": "central", "difference_step": -1})"),
         Asked::Nothing,
         "invalid setting `gradients`: a finite-difference step must be finite and above 0, got -1",
         "lbfgsb step"},
        {configuration(kReal, R"({"type": "lbfgsb", "memory": 0, "max_line_search": 0})"), Asked::Nothing,
         "invalid setting `control.memory`: must be at least 1 correction pair, got 0", "lbfgsb memory"},
        {configuration(kReal, R"({"type": "lbfgsb", "memory": 4294967296})"), Asked::Nothing,
         "invalid setting `control.memory`: 4294967296 correction pairs of 3 genes don't fit in memory",
         "lbfgsb memory too large"},
        {configuration(kReal, R"({"type": "lbfgsb", "function_tolerance": -1})"), Asked::Nothing,
         "invalid setting `function_tolerance`: must be finite and at least 0, got -1", "lbfgsb tolerance"},
        {configuration(kReal, R"({"type": "lbfgsb", "max_line_search": 0, "restarts": 0})"), Asked::Nothing,
         "invalid setting `max_line_search`: must be at least 1 trial, got 0", "lbfgsb line search"},
        {configuration(kReal, R"({"type": "lbfgsb", "restarts": 0})"), Asked::Nothing,
         "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)", "lbfgsb restarts"},
        {configuration(kReal, R"({"type": "lbfgsb", "initial_genome": [0.0, 5.0, 1.0]})"), Asked::Nothing,
         "invalid setting `initial_genome`: gene 1 is 5, outside -2.0..=2.0", "lbfgsb initial genome"},
        // nelder_mead: objectives, then construction: a free gene, coefficients, restarts, step, tolerance, genome
        {configuration(kPermutation, R"({"type": "nelder_mead"})"), Asked::Nothing, "NelderMead needs a Real genome",
         "nelder_mead on a list kind"},
        {configuration(kReal, R"({"type": "nelder_mead", "restarts": 0})", kTwo), Asked::Nothing, kOneObjective,
         "nelder_mead objectives"},
        {configuration(R"({"type": "real", "bounds": [[1, 1], [2, 2]]})", R"({"type": "nelder_mead", "restarts": 0})"),
         Asked::Nothing, "invalid setting `Real.bounds`: Nelder-Mead needs a gene with more than one value",
         "nelder_mead fixed genes"},
        {configuration(kReal, R"({"type": "nelder_mead", "coefficients": {"reflection": 1, "expansion": 1, "contraction": 0.5, "shrink": 0.5}, "restarts": 0})"),
         Asked::Nothing,
         "invalid setting `coefficients`: need reflection > 0, finite expansion > 1 and > reflection, and contraction "
         "and shrink between 0 and 1 (exclusive); got 1, 1, 0.5 and 0.5",
         "nelder_mead expansion 1"},
        {configuration(kReal, R"({"type": "nelder_mead", "coefficients": {"reflection": 2, "expansion": 2, "contraction": 1, "shrink": 0}})"),
         Asked::Nothing,
         "invalid setting `coefficients`: need reflection > 0, finite expansion > 1 and > reflection, and contraction "
         "and shrink between 0 and 1 (exclusive); got 2, 2, 1 and 0",
         "nelder_mead expansion equal to reflection"},
        {configuration(kReal, R"({"type": "nelder_mead", "restarts": 0, "initial_step": 0})"), Asked::Nothing,
         "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)", "nelder_mead restarts"},
        {configuration(kReal, R"({"type": "nelder_mead", "initial_step": 0, "tolerance": 0})"), Asked::Nothing,
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got 0", "nelder_mead step 0"},
        {configuration(kReal, R"({"type": "nelder_mead", "initial_step": 1.5})"), Asked::Nothing,
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got 1.5", "nelder_mead step 1.5"},
        {configuration(kReal, R"({"type": "nelder_mead", "initial_step": 5, "initial_step_absolute": -1})"),
         Asked::Nothing, "invalid setting `initial_step_absolute`: must be positive and finite, got -1",
         "nelder_mead absolute step wins"},
        {configuration(kReal, R"({"type": "nelder_mead", "initial_step": 5, "initial_step_absolute": 0.5, "tolerance": 1})"),
         Asked::Nothing, "invalid setting `tolerance`: must be greater than 0 and smaller than 1, got 1",
         "nelder_mead relative step ignored"},
        {configuration(kReal, R"({"type": "nelder_mead", "initial_genome": [0.0, 5.0, 1.0]})"), Asked::Nothing,
         "invalid setting `initial_genome`: gene 1 is 5, outside -2.0..=2.0", "nelder_mead initial genome"},
        // first_order: objectives, difference_step, then the step rule and the rest in order
        {configuration(kPermutation, R"({"type": "first_order", "step": {"type": "adam"}})"), Asked::Nothing,
         "FirstOrder needs a Real genome", "first_order on a list kind"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "gradient", "learning_rate": 0}, "difference_step": 0.1})", kTwo),
         Asked::Nothing, kOneObjective, "first_order objectives"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "gradient", "learning_rate": 0}, "difference_step": 0.1})"),
         Asked::Nothing, "difference_step needs gradients=\"forward\" or \"central\"", "first_order difference_step"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "gradient", "learning_rate": 0}, "restarts": 0})"),
         Asked::Nothing, "invalid setting `step`: the learning rate must be greater than 0 and finite, got 0",
         "first_order learning rate"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "momentum", "learning_rate": 0.1, "momentum": 1}})"),
         Asked::Nothing, "invalid setting `step`: momentum must be in 0..1, got 1", "first_order momentum"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam", "beta1": 1, "beta2": 2}})"),
         Asked::Nothing, "invalid setting `step`: beta1 must be in 0..1, got 1", "first_order beta1"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam", "beta2": -0.5}})"),
         Asked::Nothing, "invalid setting `step`: beta2 must be in 0..1, got -0.5", "first_order beta2"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam", "epsilon": 0}})"),
         Asked::Nothing, "invalid setting `step`: epsilon must be greater than 0 and finite, got 0", "first_order epsilon"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adamw", "weight_decay": -1}})"),
         Asked::Nothing, "invalid setting `step`: the weight decay must be 0 or more and finite, got -1",
         "first_order weight decay"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam"}, "gradients": "central", "difference_step": -1, "restarts": 0})"),
         Asked::Nothing, "invalid setting `gradients`: a finite-difference step must be finite and above 0, got -1",
         "first_order difference step"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam"}, "restarts": 0, "gradient_tolerance": -1})"),
         Asked::Nothing, "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)",
         "first_order restarts"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam"}, "gradient_tolerance": -1, "step_tolerance": -1})"),
         Asked::Nothing, "invalid setting `gradient_tolerance`: must be 0 or more and finite, got -1",
         "first_order gradient tolerance"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam"}, "step_tolerance": -1})"),
         Asked::Nothing, "invalid setting `step_tolerance`: must be 0 or more and finite, got -1",
         "first_order step tolerance"},
        {configuration(kReal, R"({"type": "first_order", "step": {"type": "adam"}, "initial_genome": [0.0, 5.0, 1.0]})"),
         Asked::Nothing, "invalid setting `initial_genome`: gene 1 is 5, outside -2.0..=2.0",
         "first_order initial genome"},
        // continuation: the wrapped method first, then on_stage (whatever the stages), then the stages
        {configuration(kReal, R"({"type": "continuation", "algorithm": {"type": "nelder_mead"}, "stages": 0})"),
         Asked::Nothing, "Continuation wraps a gradient method: FirstOrder, Lbfgsb or Mma", "continuation of another"},
        {configuration(kReal, R"({"type": "continuation", "algorithm": {"type": "mma", "asymptote_initial": 0}, "stages": 1})"),
         Asked::Nothing, "invalid setting `asymptote_initial`: must be positive and finite, got 0",
         "continuation's method before on_stage"},
        {configuration(kReal, R"({"type": "continuation", "algorithm": {"type": "lbfgsb"}, "stages": 0, "generations": 0})"),
         Asked::OnStage, "a Continuation needs on_stage", "continuation without its hook"},
        // local_search: the move, objectives, then neighbors, acceptance, restart
        {configuration(kBinary, R"({"type": "local_search", "neighbor": {"type": "bit_flip", "rate": 0.1}, "neighbors": 0, "acceptance": {"type": "tabu", "tenure": 0}})"),
         Asked::Nothing, "invalid setting `neighbors`: must be at least 1", "local search neighbors 0"},
        {configuration(kInteger, R"({"type": "local_search", "neighbor": {"type": "uniform", "rate": 0.5}, "neighbors": 16777217})"),
         Asked::Nothing, "invalid setting `neighbors`: must be at most 16777216 (2^24), got 16777217",
         "local search neighbors too many"},
        {configuration(kPermutation, R"({"type": "local_search", "neighbor": {"type": "swap", "count": 1}, "acceptance": {"type": "tabu", "tenure": 0}, "restart": [0, 1]})"),
         Asked::Nothing, "invalid setting `Tabu.tenure`: must be at least 1", "local search tenure"},
        {configuration(kReal, R"({"type": "local_search", "neighbor": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}, "acceptance": {"type": "annealing", "initial_temperature": 0, "cooling": 1.5}})"),
         Asked::Nothing, "invalid setting `Annealing.initial_temperature`: must be positive and finite, got 0",
         "local search temperature before cooling"},
        {configuration(kReal, R"({"type": "local_search", "neighbor": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}, "acceptance": {"type": "annealing", "initial_temperature": 1, "cooling": 0}})"),
         Asked::Nothing, "invalid setting `Annealing.cooling`: must be greater than 0 and at most 1, got 0",
         "local search cooling"},
        {configuration(kAdaptive, R"({"type": "local_search", "neighbor": {"type": "self_adaptive"}, "restart": [0, 5]})"),
         Asked::Nothing,
         "invalid setting `restart`: patience must be at least 1, and kicks between 1 and 16777216; got 0 and 5",
         "local search patience"},
        {configuration(kAdaptive, R"({"type": "local_search", "neighbor": {"type": "self_adaptive"}, "restart": [3, 0]})"),
         Asked::Nothing,
         "invalid setting `restart`: patience must be at least 1, and kicks between 1 and 16777216; got 3 and 0",
         "local search kicks"},
        // islands
        {configuration(kReal, R"({"type": "islands", "islands": []})"), Asked::Nothing,
         "invalid setting `islands`: at least 2 islands, got 0", "empty islands"},
        {configuration(kBinary, R"({"type": "islands", "islands": [)" + ga(kSelect + ", " + kUniform + ", " + kBitFlip) +
                                    R"(, {"type": "es", "parents": 2, "offspring": 4}]})"),
         Asked::Nothing, "the islands are all Ga or all De", "mixed islands"},
        {configuration(kBinary, R"({"type": "islands", "islands": [)" + ga(kSelect + ", " + kUniform + ", " + kBitFlip) +
                                    R"(, {"type": "de"}]})"),
         Asked::Nothing, "De needs a Real genome", "de island on bits"},
        {configuration(kReal, R"({"type": "islands", "islands": [{"type": "de"}, {"type": "de"}]})", kTwo),
         Asked::Nothing, kOneObjective, "de islands objectives"},
        // local search and the multi-objective routes: operators, then objectives
        {configuration(kPermutation, R"({"type": "local_search", )" + std::string(R"("neighbor": {"type": "bit_flip", "rate": 0.1})") + "}", kTwo),
         Asked::Nothing, bit_flip_on_permutation, "local search neighbour before objectives"},

        {configuration(kReal, R"({"type": "nsga2", "population_size": 10, "variation": {)" + kOrder + ", " + gaussian_ok + "}}"),
         Asked::Nothing, order_on_real, "nsga2 crossover before objectives"},
        {configuration(kReal, R"({"type": "nsga2", "population_size": 10, "variation": {"crossover": {"type": "uniform"}, )" + gaussian_ok + "}}"),
         Asked::Nothing, "multi-objective algorithms take 2 to 6 objectives, not 1", "nsga2 objectives"},
        {configuration(kReal, R"({"type": "nsga3", "reference_directions": [], "variation": {)" + kOrder + ", " + gaussian_ok + "}}"),
         Asked::Nothing, order_on_real, "nsga3 crossover before objectives"},
        {configuration(kReal, R"({"type": "nsga3", "reference_directions": [[1.0]], "variation": {"crossover": {"type": "uniform"}, )" + gaussian_ok + "}}"),
         Asked::Nothing, "multi-objective algorithms take 2 to 6 objectives, not 1", "nsga3 objectives"},
        {configuration(kReal, R"({"type": "nsga3", "reference_directions": [[1.0, 0.0, 0.0]], "population_size": 0, "variation": {"crossover": {"type": "uniform"}, )" + gaussian_ok + "}}", kTwo),
         Asked::Nothing, "each row of `reference_directions` has a value per objective, 2, not 3", "nsga3 rows before the size"},
        {configuration(kReal, R"({"type": "nsga3", "reference_directions": [[1.0, 0.0]], "variation": {"crossover": {"type": "uniform"}, )" + gaussian_ok + "}}", kTwo),
         Asked::Nothing, "invalid setting `population_size`: NSGA-III needs at least 2 individuals, got 1", "nsga3 one direction"},
        {configuration(kBinary, R"({"type": "spea2", "population_size": 1, "variation": {)" + kUniform + ", " + kBitFlip + "}}", kTwo),
         Asked::Nothing, "invalid setting `population_size`: SPEA2 needs at least 2 individuals, got 1", "spea2 on bits"},
        {configuration(kReal, R"({"type": "spea2", "population_size": 1, "variation": {)" + kOrder + ", " + gaussian_ok + "}}", kTwo),
         Asked::Nothing, order_on_real, "spea2 crossover before the population"},
        {configuration(kReal, R"({"type": "sms_emoa", "population_size": 1, "variation": {"crossover": {"type": "uniform"}, )" + gaussian_ok + "}}"),
         Asked::Nothing, "multi-objective algorithms take 2 to 6 objectives, not 1", "sms_emoa objectives before the population"},
        {configuration(kBinary, R"({"type": "sms_emoa", "population_size": 10, "offspring": 0, "variation": {)" + kUniform + ", " + kBitFlip + "}}", kTwo),
         Asked::Nothing, "invalid setting `offspring`: must be at least 1", "sms_emoa offspring on bits"},
        // moead: operators (for differential evolution f, then cr), objectives, weights rows,
        // eliminate_duplicates, construction, then the driver
        {configuration(kPermutation, R"({"type": "moead", "weights": [[1, 0], [0, 1]], "variation": {)" + kOrder + ", " + kBitFlip + "}}", kTwo),
         Asked::Nothing, bit_flip_on_permutation, "moead mutation before objectives"},
        {configuration(kReal, R"({"type": "moead", "weights": [], "variation": {"crossover": {"type": "differential_evolution", "f": 3, "cr": 2}, )" + gaussian_ok + "}}"),
         Asked::Nothing, "invalid setting `DifferentialEvolutionCrossover.f`: must be greater than 0 and at most 2, got 3",
         "moead de f before cr and objectives"},
        {configuration(kBinary, R"({"type": "moead", "weights": [[1, 0, 0]], "variation": {"eliminate_duplicates": false, )" + kUniform + ", " + kBitFlip + "}}", kTwo),
         Asked::Nothing, "each row of `weights` has a value per objective, 2, not 3", "moead rows before duplicates"},
        {configuration(kInteger, R"({"type": "moead", "weights": [[1, 0], [0, 1]], "neighbors": 1, "variation": {"eliminate_duplicates": true, )" + kUniform + R"(, "mutate": {"type": "uniform", "rate": 0.5}}})", kTwo),
         Asked::Nothing, "Moead has no eliminate_duplicates: it replaces its neighbors one child at a time",
         "moead duplicates before construction"},
        {configuration(kInteger, R"({"type": "moead", "weights": [[1, 0], [0, 1]], "variation": {)" + kUniform + R"(, "mutate": {"type": "uniform", "rate": 0.5}}})", kTwo),
         Asked::Resume, "can't resume from saved: checkpoint: not a quorlane checkpoint", "moead built, then resume"},
        // the driver: resume, the stop condition, then the optional hooks in order
        {configuration(kReal, R"({"type": "bo"})", kOne, "{}"), Asked::Resume,
         "can't resume from saved: checkpoint: not a quorlane checkpoint", "bo: resume before the stop"},
        {configuration(kReal, R"({"type": "cmaes"})", kOne, "{}"), Asked::Control, kNoStop, "stop before the hooks"},
        {configuration(kReal, R"({"type": "cmaes"})", kOne, R"({"stagnation": 0})"), Asked::Nothing,
         "`stagnation` must be at least 1 generation", "stagnation of 0"},
        {configuration(kInteger, ga(kSelect + ", " + kUniform + R"(, "mutate": {"type": "uniform", "rate": 0.5})"),
                       kOne, "{}"),
         Asked::Resume, "can't resume from saved: checkpoint: not a quorlane checkpoint", "a resume file before the stop"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(config::read_configuration(row.config).has_value()) << row.config;
        const config::Run run = read(row.config);
        RefusingHooks hooks;
        const Finished finished = execute(run, request_for(run, row.asked), hooks);
        const auto* refusal = std::get_if<Refusal>(&finished);
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->message, row.message);
        EXPECT_EQ(hooks.carried, 0);
    }
}

TEST(RunRefusals, ControlIsRefusedBeforeCheckpoint) {
    const config::Run run = read(configuration(kReal, R"({"type": "nelder_mead"})"));
    const Request request = request_for(run, Asked::ControlAndCheckpoint);
    EXPECT_EQ(unavailable_request(request, false, false), "`control` is not available yet");
    EXPECT_EQ(unavailable_request(request, false, true), "`checkpoint` is not available yet");
    EXPECT_EQ(unavailable_request(request, true, true), std::nullopt);
}

TEST(RunRefusals, ABuiltInProblemIsCheckedAgainstTheConfiguration) {
    struct Row {
        std::string genome, objectives, problem, message;
    } rows[] = {
        {kReal, kOne, R"({"type": "sphere", "dimensions": 2})", "Sphere has 2 dimensions, but the genome has 3 genes"},
        {kReal, R"(["maximize"])", R"({"type": "sphere", "dimensions": 3})",
         "Sphere minimizes its objective: pass objective=\"minimize\" (the problem's objective)"},
        {kReal, kTwo, R"({"type": "sphere", "dimensions": 3})",
         "Sphere has one objective: use a single-objective algorithm"},
        {kBinary, kOne, R"({"type": "sphere", "dimensions": 3})", "Sphere needs a Real genome"},
        {kReal, R"(["maximize"])", R"({"type": "one_max", "bits": 3})", "OneMax needs a Binary genome"},
        {kReal, kOne, R"({"type": "balance", "poles": 1})",
         "invalid problem `poles`: unknown field `poles`, expected one of `task`, `network`, `fitness`, `steps`"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem);
        const config::Run run = read(configuration(row.genome, R"({"type": "cmaes"})", row.objectives));
        auto problem = read_problem(row.problem, run);
        ASSERT_FALSE(problem.has_value());
        EXPECT_EQ(problem.error(), row.message);
    }
}

TEST(RunRefusals, AMultiObjectiveProblemIsCheckedAgainstTheConfiguration) {
    const std::string nsga2 = R"({"type": "nsga2", "population_size": 8, "variation": {"crossover":
        {"type": "simulated_binary", "eta": 15.0}, "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.1}}})";
    const std::string dtlz2 = R"({"type": "dtlz2", "objectives": 2, "variables": 3})";
    struct Row {
        std::string genome, objectives, problem, message;
    } rows[] = {
        {kReal, kOne, R"({"type": "dtlz2", "objectives": 3, "variables": 3})",
         "DTLZ2 has 3 objectives: use a multi-objective algorithm"},
        {kReal, kTwo, R"({"type": "dtlz2", "objectives": 3, "variables": 3})",
         "DTLZ2 has 3 objectives, but the algorithm has 2"},
        {kReal, R"(["minimize", "maximize"])", dtlz2, "DTLZ2 minimizes its objectives"},
        {kReal, kTwo, R"({"type": "zdt5", "first_bits": 1, "substrings": 1})", "ZDT5 needs a Binary genome"},
        {kBinary, kTwo, R"({"type": "zdt5", "first_bits": 1, "substrings": 1})", "ZDT5 has 6 bits, but the genome has 4"},
        {kBinary, kTwo, R"({"type": "zdt1", "variables": 3})", "ZDT1 needs a Real genome"},
        {kReal, kTwo, R"({"type": "zdt1", "variables": 4})", "ZDT1 has 4 dimensions, but the genome has 3 genes"},
        {kAdaptive, kTwo, dtlz2, "DTLZ2 has 3 dimensions, but the genome has 2 genes"},
        {kReal, kTwo, R"({"type": "dtlz2", "objectives": 7})", "DTLZ takes 2 to 6 objectives in Python, not 7"},
        {kReal, kTwo, R"({"type": "four_bar_truss"})", "FourBarTruss has 4 dimensions, but the genome has 3 genes"},
        {kReal, R"(["minimize", "minimize", "minimize"])", R"({"type": "viennet2"})",
         "VNT2 has 2 dimensions, but the genome has 3 genes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.problem);
        const config::Run run = read(configuration(row.genome, nsga2, row.objectives));
        auto problem = read_problem(row.problem, run);
        ASSERT_FALSE(problem.has_value());
        EXPECT_EQ(problem.error(), row.message);
    }
    const config::Run matching = read(configuration(kReal, nsga2, kTwo));
    auto problem = read_problem(dtlz2, matching);
    ASSERT_TRUE(problem.has_value()) << problem.error();
    EXPECT_TRUE(problem->built.multi_objective());
    auto binary = read_problem(R"({"type": "zdt5", "first_bits": 4, "substrings": 0})",
                               read(configuration(kBinary, nsga2, kTwo)));
    ASSERT_FALSE(binary.has_value());
    EXPECT_EQ(binary.error(), "ZDT5 needs at least 1 substrings, not 0");
}

// ---- runs -----------------------------------------------------------------------

// Hooks whose fitness is the sum of squares, counting what the run asks of them.
class CountingHooks final : public Hooks {
public:
    class Squares final : public engine::RunFitness<std::vector<double>> {
    public:
        FitnessOutcome evaluate(const std::vector<double>& genome) const override {
            double total = 0;
            for (double v : genome) total += v * v;
            return FitnessOutcome::ready(Fitness{total, 0.0});
        }
    };

    AbortFlag abort_flag() const override { return abort_; }
    SourcePtr<std::vector<double>> fitness(Kind<std::vector<double>>) override {
        ++sources;
        return std::make_unique<Squares>();
    }
    SourcePtr<std::vector<std::int64_t>> fitness(Kind<std::vector<std::int64_t>>) override { return nullptr; }
    SourcePtr<std::vector<std::uint64_t>> fitness(Kind<std::vector<std::uint64_t>>) override { return nullptr; }
    SourcePtr<BinaryGenome> fitness(Kind<BinaryGenome>) override { return nullptr; }
    SourcePtr<AdaptiveRealGenome> fitness(Kind<AdaptiveRealGenome>) override { return nullptr; }
    void observe(const View<std::vector<double>>& view) override {
        ++observed;
        if (stop_after != 0 && view.progress.generation >= stop_after) abort_->store(true);
    }
    void observe(const View<std::vector<std::int64_t>>&) override {}
    void observe(const View<std::vector<std::uint64_t>>&) override {}
    void observe(const View<BinaryGenome>&) override {}
    void observe(const View<AdaptiveRealGenome>&) override {}
    void run_released(Released& run) override {
        ++carried;
        run.run();
    }
    algorithm::continuation::StageHookPtr on_stage() override { return stage_hook; }

    int sources = 0, observed = 0, carried = 0;
    std::uint64_t stop_after = 0;
    algorithm::continuation::StageHookPtr stage_hook;

private:
    AbortFlag abort_ = std::make_shared<std::atomic<bool>>(false);
};

TEST(RunDriving, TheHostsFitnessRunsToTheStopAndGivesTheRecord) {
    const config::Run run = read(configuration(kReal, R"({"type": "cmaes", "seed": 4})", kOne, R"({"generations": 5})"));
    CountingHooks hooks;
    const Finished finished = execute(run, request_for(run, Asked::Nothing), hooks);
    const auto* record = std::get_if<RunRecord>(&finished);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->reason, engine::StopReason::Generations);
    EXPECT_EQ(record->generations, 5u);
    EXPECT_EQ(hooks.sources, 1);
    EXPECT_EQ(hooks.carried, 1);
    EXPECT_GE(hooks.observed, 5);
    const auto* genome = std::get_if<std::vector<double>>(&record->best_genome);
    ASSERT_NE(genome, nullptr);
    ASSERT_EQ(genome->size(), 3u);
    ASSERT_TRUE(record->best.has_value());
    double total = 0;
    for (double v : *genome) total += v * v;
    EXPECT_EQ(record->best->value, total);  // the best's value is its genome's
}

TEST(RunDriving, TheAbortFlagEndsTheRunAndABuiltInProblemReplacesTheHostsFitness) {
    const config::Run run =
        read(configuration(kReal, R"({"type": "de", "population_size": 8, "seed": 2})", kOne, R"({"generations": 50})"));
    auto problem = read_problem(R"({"type": "sphere", "dimensions": 3})", run);
    ASSERT_TRUE(problem.has_value()) << problem.error();
    Request request = request_for(run, Asked::Nothing);
    request.problem = std::make_shared<const Problem>(std::move(*problem));
    CountingHooks hooks;
    hooks.stop_after = 3;
    const Finished finished = execute(run, request, hooks);
    const auto* record = std::get_if<RunRecord>(&finished);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->reason, engine::StopReason::Aborted);
    EXPECT_EQ(record->generations, 3u);
    EXPECT_EQ(hooks.sources, 0);  // the problem, not the host, evaluated
}

// Counts the stages it is told of; refuses the one at `refuse_at`.
class CountedStages final : public algorithm::continuation::StageHook {
public:
    Status on_stage(std::uint64_t index) override {
        seen.push_back(index);
        if (refuse_at && index == *refuse_at) return fail(Error::invalid_setting("on_stage", "refused"));
        return {};
    }
    std::vector<std::uint64_t> seen;
    std::optional<std::uint64_t> refuse_at;
};

TEST(RunDriving, AContinuationRecordsItsStagesAndEndsWithAnErrorOfOnStage) {
    const config::Run run = read(configuration(
        kReal, R"({"type": "continuation", "stages": 2, "generations": 3, "algorithm": {"type": "first_order", "step": {"type": "adam", "learning_rate": 0.01}, "initial_genome": [0.5, 1.0, 2.0], "gradients": "forward"}})",
        kOne, R"({"generations": 100})"));
    for (const bool refuse : {false, true}) {
        CountingHooks hooks;
        auto stages = std::make_shared<CountedStages>();
        if (refuse) stages->refuse_at = 1;
        hooks.stage_hook = stages;
        const Finished finished = execute(run, request_for(run, Asked::Nothing), hooks);
        EXPECT_EQ(stages->seen, (std::vector<std::uint64_t>{0, 1}));
        if (refuse) {
            const auto* error = std::get_if<Error>(&finished);
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->message(), "invalid setting `on_stage`: refused");
            continue;
        }
        const auto* record = std::get_if<RunRecord>(&finished);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->reason, engine::StopReason::Converged);
        EXPECT_EQ(record->generations, 6u);
        ASSERT_TRUE(record->stages.has_value());
        ASSERT_EQ(record->stages->size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const algorithm::continuation::StageRecord& stage = (*record->stages)[i];
            EXPECT_EQ(stage.index, i);
            EXPECT_EQ(stage.generations, 3u);
            EXPECT_EQ(stage.evaluations, 16u);  // 4 points of 1 + 3 differences
            EXPECT_TRUE(stage.by_budget);
        }
    }
}

}  // namespace
}  // namespace quorlane::run
