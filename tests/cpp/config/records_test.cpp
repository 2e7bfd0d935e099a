// One valid configuration per algorithm, genome kind and operator, read into its record:
// every key given (in object or positional form) lands in its own member. Each record is
// also written back and read again, which must give the same record.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/reading.hpp"
#include "config/gp_description.hpp"
#include "json/fault.hpp"

namespace quorlane::config::records_test {
namespace {

using json::testing::describe;

// A run configuration around one algorithm or one genome.
std::string run_text(const std::string& genome, const std::string& algorithm) {
    // Both arguments are pasted in verbatim, so each must be complete JSON. The objectives use
    // both spellings of a choice without members: the bare name and an object holding null.
    // RunRecord searches this text for the stop object {"generations": 10} and replaces exactly
    // its 19 characters. If the spelling here changes, the search finds nothing, and
    // std::string::replace throws std::out_of_range when given npos.
    return R"({"genome": )" + genome + R"(, "algorithm": )" + algorithm +
           R"(, "objectives": ["minimize", {"maximize": null}], "stop": {"generations": 10}})";
}
// Fills the genome slot while the algorithm varies. One gene is enough, as the tests that use it
// never look at run->genome.
const std::string real_genome = R"({"type": "real", "bounds": [[0, 1]]})";
// Fills the algorithm slot while the genome varies. It gives the tag alone, so it relies on a
// cmaes record being readable with its members left out, which the algorithm table also checks as
// a case of its own.
const std::string some_algorithm = R"({"type": "cmaes"})";

// Checks the writer against the reader: the value is turned into text, read as the same T and
// compared with operator==. Since T is deduced, passing a whole variant rather than one of its
// records makes the written tag part of the check. It returns void because ASSERT_TRUE leaves with
// a plain return. Such a failure ends this helper only, and the caller's loop goes on to its next
// case.
template <class T>
void expect_written_and_read_back(const T& value) {
    // Kept in a variable so that both failure messages can show what was written.
    const std::string text = json::to_json(value);
    auto again = json::read<T>(text);
    // Has to be fatal: the next line dereferences again, which holds an error and no value when
    // the read failed.
    ASSERT_TRUE(again.has_value()) << text << ": " << describe(again.error());
    EXPECT_TRUE(*again == value) << text;
}

// The expected record for sbx_polynomial_text; the two must change together. Members the text
// leaves out, such as the mutation rate, are left out here too, so they compare as defaults.
Variation sbx_polynomial() {
    return Variation{.crossover = crossover::SimulatedBinary{15.0}, .mutate = mutate::Polynomial{.eta = 20.0}};
}
// The same variation as JSON, spliced into the nsga3, spea2, sms_emoa and second moead cases.
// Those cases wrap their first literal in std::string because two character pointers cannot be
// joined with +.
const char* sbx_polynomial_text = R"({"crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20}})";

// Each row is read as part of a whole run, compared with a record built by hand, then written and
// read again by itself. The table must also cover each algorithm kind at least once, which the
// loop at the end enforces.
TEST(ConfigRecords, EveryAlgorithmReadsIntoItsRecord) {
    using namespace algorithm;
    // The text is a std::string because some rows are joined from several pieces at run time.
    struct Case {
        std::string text;
        Algorithm expected;
    };
    // Members missing from an expected record keep their defaults, so a row also checks that
    // absent and null keys change nothing. Tags may be names or positions counted from 0: {"type":
    // 2} is De and {"type": 12} is Mma. In the positional ga row, [1, 2] is select kind 1, Rank
    // with 2.0, and [3, 40] is scheme kind 3, MuCommaLambda with 40. The de controls carry no tag
    // and are told apart by shape: {"memory": 6} gives Shade, [6] gives Jade and three numbers
    // give Dither.
    const Case cases[] = {
        {R"({"type": "ga", "population_size": 50, "seed": 7, "select": {"type": "tournament", "size": 3},
             "crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "rate": 0.01}, "crossover_rate": 0.9,
             "mutation_rate": 1, "scheme": {"type": "generational", "elitism": 2}, "parallel_breeding": true,
             "initial_genomes": []})",
         Ga{.population_size = 50, .seed = 7, .select = select::Tournament{3}, .crossover = crossover::Uniform{},
            .mutate = mutate::BitFlip{.rate = 0.01}, .crossover_rate = 0.9, .mutation_rate = 1.0,
            .scheme = scheme::Generational{2}, .parallel_breeding = true, .initial_genomes = std::vector<Tree>{}}},
        // Positional, the nested choices tagged by position.
        {R"(["ga", 20, null, [1, 2], [1, 3], [2, null, null, 0.5], null, null, [3, 40], null, null])",
         Ga{.population_size = 20, .select = select::Rank{2.0}, .crossover = crossover::Point{3},
            .mutate = mutate::Gaussian{.sigma = 0.5}, .scheme = scheme::MuCommaLambda{40}}},
        {R"({"type": "neat", "population_size": 150, "compatibility": [1, 1, 0.4, 3], "weight_mutation": [0.8, 0.1],
             "weight_deviations": [1, 2], "structural_mutation": [0.03, 0.05], "reproduction": [0.25, 0.001, 0.75],
             "selection": [5, 0.2], "stagnation": 15, "activation": "steep_sigmoid", "feed_forward": true,
             "initial": {"unconnected": {}}, "sharing": "raw", "seed": 3})",
         Neat{.population_size = 150, .compatibility = std::tuple{1.0, 1.0, 0.4, 3.0},
              .weight_mutation = std::pair{0.8, 0.1}, .weight_deviations = std::pair{1.0, 2.0},
              .structural_mutation = std::pair{0.03, 0.05}, .reproduction = std::tuple{0.25, 0.001, 0.75},
              .selection = std::pair<std::uint64_t, double>{5, 0.2}, .stagnation = 15,
              .activation = Activation::SteepSigmoid, .feed_forward = true, .initial = InitialTopology::Unconnected,
              .sharing = Sharing::Raw, .seed = 3}},
        {R"({"type": "neat"})", Neat{}},
        {R"({"type": "de", "population_size": 40, "seed": 1, "l_shade": 10000, "strategy": {"p": 0.1, "archive": 2},
             "control": {"memory": 6}, "restarts": [1e-8, 50], "parallel_breeding": true})",
         De{.population_size = 40, .seed = 1, .l_shade = 10000, .strategy = de::CurrentToPBest{0.1, 2.0},
            .control = de::Shade{6}, .restarts = de::OnStagnation{1e-8, 50}, .parallel_breeding = true}},
        {R"({"type": "de", "strategy": {"best1": null}, "control": [0.1, 0.9, 0.5], "restarts": "never"})",
         De{.strategy = DeStrategyName::Best1, .control = de::Dither{0.1, 0.9, 0.5}, .restarts = DeRestartsName::Never}},
        {R"({"type": "de", "strategy": {"max_p": 0.2, "archive": 1}, "control": [6]})",
         De{.strategy = de::CurrentToPBestRandomP{0.2, 1.0}, .control = de::Jade{6.0}}},
        {R"({"type": "de", "strategy": "rand1", "control": {"f": 0.5, "cr": 0.9}})",
         De{.strategy = DeStrategyName::Rand1, .control = de::Fixed{0.5, 0.9}}},
        {R"({"type": "es", "parents": 5, "offspring": 35, "recombination": "dominant", "rho": 2,
             "selection": {"plus": null}, "step_sizes": "per_gene", "initial_step": 1, "parallel_breeding": false,
             "seed": 9})",
         Es{.parents = 5, .offspring = 35, .recombination = Recombination::Dominant, .rho = 2,
            .selection = EsSelection::Plus, .step_sizes = StepSizes::PerGene, .initial_step = 1.0,
            .parallel_breeding = false, .seed = 9}},
        {R"(["es", 5, 35, null, null, null, null, null, null, null])", Es{.parents = 5, .offspring = 35}},
        {R"({"type": "islands", "islands": [{"type": "de"}, {"type": 2, "population_size": 20}],
             "topology": "fully_connected", "interval": 10, "migrants": 2, "seed": 4})",
         Islands{.islands = {De{}, De{.population_size = 20}}, .topology = Topology::FullyConnected, .interval = 10,
                 .migrants = 2, .seed = 4}},
        {R"({"type": "cmaes", "population_size": 12, "seed": 5, "restarts": "bipop", "initial_step": 0.3,
             "covariance": "diagonal", "min_step": 1e-12})",
         Cmaes{.population_size = 12, .seed = 5, .restarts = CmaesRestarts::Bipop, .initial_step = 0.3,
               .covariance = Covariance::Diagonal, .min_step = 1e-12}},
        {R"({"type": "cmaes"})", Cmaes{}},
        {R"(["pso", 30, null, 2])", Pso{.population_size = 30, .ring = 2}},
        {R"({"type": "open_es", "population_size": 50, "sigma": 0.1,
             "optimizer": {"type": "adam", "learning_rate": 0.01, "beta1": 0.9, "beta2": 0.999}, "weight_decay": 0.005,
             "evaluate_mean": true, "initial_mean": [1, 2.5], "parallel_breeding": false, "seed": 11})",
         OpenEs{.population_size = 50, .sigma = 0.1, .optimizer = optimizer::Adam{0.01, 0.9, 0.999},
                .weight_decay = 0.005, .evaluate_mean = true, .initial_mean = std::vector{1.0, 2.5},
                .parallel_breeding = false, .seed = 11}},
        {R"({"type": "open_es", "population_size": 8, "optimizer": {"type": 1, "learning_rate": 0.1, "momentum": 0.9}})",
         OpenEs{.population_size = 8, .optimizer = optimizer::Sgd{0.1, 0.9}}},
        {R"({"type": "local_search", "seed": 2, "neighbor": {"type": "gaussian", "sigma": 0.2, "count": 1},
             "neighbors": 8, "acceptance": {"type": "annealing", "initial_temperature": 10, "cooling": 0.95},
             "restart": [10, 3]})",
         LocalSearch{.seed = 2, .neighbor = mutate::Gaussian{.count = 1, .sigma = 0.2}, .neighbors = 8,
                     .acceptance = acceptance::Annealing{10.0, 0.95}, .restart = Restart{10, 3}}},
        {R"({"type": "local_search", "neighbor": ["swap", 2], "acceptance": ["tabu", 7]})",
         LocalSearch{.neighbor = mutate::Swap{2}, .acceptance = acceptance::Tabu{7}}},
        {R"({"type": "local_search", "neighbor": {"type": "inversion"}, "acceptance": ["not_worse"]})",
         LocalSearch{.neighbor = mutate::Inversion{}, .acceptance = acceptance::NotWorse{}}},
        {R"({"type": "first_order", "step": {"type": "adamw", "weight_decay": 0.01, "learning_rate": 0.001},
             "gradients": "central", "difference_step": 1e-6, "gradient_tolerance": 1e-8, "step_tolerance": 1e-10,
             "restarts": 2, "initial_genome": [0.5, -0.5], "seed": 6})",
         FirstOrder{.step = step::Adamw{.learning_rate = 0.001, .weight_decay = 0.01}, .gradients = Gradients::Central,
                    .difference_step = 1e-6, .gradient_tolerance = 1e-8, .step_tolerance = 1e-10, .restarts = 2,
                    .initial_genome = std::vector{0.5, -0.5}, .seed = 6}},
        {R"({"type": "first_order", "step": ["nesterov", 0.1, 0.9]})",
         FirstOrder{.step = step::Nesterov{0.1, 0.9}}},
        {R"({"type": "first_order", "step": {"type": "adam"}})", FirstOrder{.step = step::Adam{}}},
        {R"({"type": "bo", "initial_points": 10, "initial_genomes": [[0.5, 1], [2, -1]],
             "acquisition": {"type": "upper_confidence_bound", "beta": 2}, "kernel": "squared_exponential",
             "noise": {"type": "learned", "min": 1e-6}, "output": "log", "raw_samples": 1000,
             "acquisition_starts": 10, "hyperparameter_starts": 5, "batch": 4, "fantasy": "liar-mean", "seed": 8})",
         Bo{.initial_points = 10, .initial_genomes = std::vector<std::vector<double>>{{0.5, 1.0}, {2.0, -1.0}},
            .acquisition = acquisition::UpperConfidenceBound{2.0}, .kernel = Kernel::SquaredExponential,
            .noise = noise::Learned{1e-6}, .output = OutputTransform::Log, .raw_samples = 1000,
            .acquisition_starts = 10, .hyperparameter_starts = 5, .batch = 4, .fantasy = Fantasy::LiarMean,
            .seed = 8}},
        {R"({"type": "bo", "acquisition": {"type": "expected_improvement"}, "noise": ["fixed", 0]})",
         Bo{.acquisition = acquisition::ExpectedImprovement{}, .noise = noise::Fixed{0.0}}},
        {R"({"type": "bo", "acquisition": ["log_expected_improvement"]})",
         Bo{.acquisition = acquisition::LogExpectedImprovement{}}},
        {R"({"type": "nelder_mead", "coefficients": {"reflection": 1, "expansion": 2, "contraction": 0.5, "shrink": 0.5},
             "initial_step": 0.1, "initial_step_absolute": 0.2, "tolerance": 1e-9, "restarts": 3, "speculative": true,
             "initial_genome": [1], "seed": 10})",
         NelderMead{.coefficients = CustomCoefficients{1.0, 2.0, 0.5, 0.5}, .initial_step = 0.1,
                    .initial_step_absolute = 0.2, .tolerance = 1e-9, .restarts = 3, .speculative = true,
                    .initial_genome = std::vector{1.0}, .seed = 10}},
        {R"({"type": "nelder_mead", "coefficients": {"standard": null}})",
         NelderMead{.coefficients = NelderMeadCoefficientsName::Standard}},
        {R"({"type": "mma", "method": "gcmma", "asymptote_initial": 0.5, "asymptote_decrease": 0.7,
             "asymptote_increase": 1.2, "move_limit": 0.1, "constraint_cost": 1000, "kkt_tolerance": 1e-6,
             "step_tolerance": 1e-9, "restoration": true, "parallel_sums": false, "initial_genome": [0.25],
             "seed": 16})",
         Mma{.method = MmaMethod::Gcmma, .asymptote_initial = 0.5, .asymptote_decrease = 0.7,
             .asymptote_increase = 1.2, .move_limit = 0.1, .constraint_cost = 1000.0, .kkt_tolerance = 1e-6,
             .step_tolerance = 1e-9, .restoration = true, .parallel_sums = false, .initial_genome = std::vector{0.25},
             .seed = 16}},
        {R"({"type": "lbfgsb", "memory": 7, "gradients": "supplied", "difference_step": 1e-7,
             "gradient_tolerance": 1e-5, "function_tolerance": 1e-12, "max_line_search": 20, "restarts": 1,
             "keep_pairs": true, "initial_genome": [3, 4], "seed": 17})",
         Lbfgsb{.memory = 7, .gradients = Gradients::Supplied, .difference_step = 1e-7, .gradient_tolerance = 1e-5,
                .function_tolerance = 1e-12, .max_line_search = 20, .restarts = 1, .keep_pairs = true,
                .initial_genome = std::vector{3.0, 4.0}, .seed = 17}},
        {R"({"type": "continuation", "algorithm": {"type": "lbfgsb", "memory": 5}, "stages": 4, "generations": 100,
             "keep": "point"})",
         Continuation{.algorithm = Algorithm(Lbfgsb{.memory = 5}), .stages = 4, .generations = 100, .keep = Keep::Point}},
        // A staged run inside a staged run is read; the run entry refuses it.
        {R"(["continuation", ["continuation", {"type": 12}, 2, null, "state"], 3, null, null])",
         Continuation{.algorithm = Algorithm(Continuation{.algorithm = Algorithm(Mma{}), .stages = 2, .keep = Keep::State}),
                      .stages = 3}},
        {R"({"type": "nsga2", "population_size": 100, "seed": 12,
             "variation": {"crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20, "rate": 0.1},
                           "crossover_rate": 0.9, "mutation_rate": 1, "eliminate_duplicates": true},
             "initial_genomes": [{"nodes": [{"Primitive": 0}, {"Constant": {"ty": 0, "value": 1.5}}]}]})",
         Nsga2{.population_size = 100, .seed = 12,
               .variation = Variation{.crossover = crossover::SimulatedBinary{15.0},
                                      .mutate = mutate::Polynomial{.rate = 0.1, .eta = 20.0},
                                      .crossover_rate = 0.9, .mutation_rate = 1.0, .eliminate_duplicates = true},
               .initial_genomes = std::vector{Tree{{Node(std::uint32_t{0}), Node(node::Constant{0, 1.5})}}}}},
        {std::string(R"({"type": "nsga3", "reference_directions": [[1, 0], [0.5, 0.5], [0, 1]], "population_size": 92,
             "seed": 13, "variation": )") + sbx_polynomial_text + "}",
         Nsga3{.reference_directions = {{1.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}}, .population_size = 92, .seed = 13,
               .variation = sbx_polynomial()}},
        {std::string(R"(["spea2", 100, null, )") + sbx_polynomial_text + "]",
         Spea2{.population_size = 100, .variation = sbx_polynomial()}},
        {R"({"type": "moead", "weights": [[1, 0], [0, 1]], "neighbors": 20, "neighbor_mating": 0.9,
             "max_replacements": 2, "decomposition": {"type": "pbi", "theta": 5}, "seed": 14,
             "variation": [["differential_evolution", 0.5, 1, "bounce"], {"type": "polynomial", "eta": 20}, null, null, null]})",
         Moead{.weights = {{1.0, 0.0}, {0.0, 1.0}}, .neighbors = 20, .neighbor_mating = 0.9, .max_replacements = 2,
               .decomposition = decomposition::Pbi{5.0}, .seed = 14,
               .variation = Variation{.crossover = crossover::DifferentialEvolution{0.5, 1.0, Repair::Bounce},
                                      .mutate = mutate::Polynomial{.eta = 20.0}}}},
        {std::string(R"({"type": "moead", "weights": [], "decomposition": {"type": 0}, "variation": )") +
             sbx_polynomial_text + "}",
         Moead{.decomposition = decomposition::Tchebycheff{}, .variation = sbx_polynomial()}},
        {std::string(R"({"type": "sms_emoa", "population_size": 20, "offspring": 1, "seed": 15, "variation": )") +
             sbx_polynomial_text + "}",
         SmsEmoa{.population_size = 20, .offspring = 1, .seed = 15, .variation = sbx_polynomial()}},
    };
    // The list matters only for its length, 20, which must equal the number of kinds in Algorithm:
    // index() is used below as an unchecked position in this vector. A kind added to Algorithm has
    // to be added here and given a row above.
    std::vector<bool> kinds_seen(std::variant_size_v<std::variant<Ga, Neat, De, Es, Islands, Cmaes, Pso, OpenEs,
                                                                  LocalSearch, FirstOrder, Bo, NelderMead, Mma, Lbfgsb,
                                                                  Continuation, Nsga2, Nsga3, Spea2, Moead, SmsEmoa>>);
    // The rows are independent of each other, so their order matters only for which failure shows
    // up first.
    for (const Case& c : cases) {
        // The same real genome accompanies rows with quite different operators, for example the
        // bit_flip mutation of the first one. Reading fills the records and does not judge whether
        // genome and algorithm fit together.
        auto run = read_run(run_text(real_genome, c.text));
        // A failed read ends the whole test here, since run is dereferenced below. The remaining
        // rows and the final coverage loop are then not reached, so one unreadable row can hide
        // others.
        ASSERT_TRUE(run.has_value()) << c.text << ": " << describe(run.error());
        EXPECT_TRUE(run->algorithm == c.expected) << c.text;
        // Equality already implies equal kinds. This check prints both positions when it fails,
        // which tells a wrong kind from a wrong member within the right kind.
        EXPECT_EQ(run->algorithm.index(), c.expected.index()) << c.text;
        // Marks the kind that was actually read, not the one the row expected, so a misread row
        // cannot count as coverage.
        kinds_seen[run->algorithm.index()] = true;
        // Passes the variant without the surrounding run, so the text written is that of an
        // Algorithm alone, with its tag.
        expect_written_and_read_back(run->algorithm);
    }
    // Catches a kind without a row. For instance, Pso is at position 6 and has a single row;
    // without that row this would report "no case of kind 6".
    for (std::size_t k = 0; k < kinds_seen.size(); ++k) EXPECT_TRUE(kinds_seen[k]) << "no case of kind " << k;
}

// Builds the math operators that the primitive set below needs. Only 0, spelled "Add" in the JSON,
// and 12, spelled "Log", are handled; any other code leaves op default-constructed. Another
// operator therefore needs its own branch before it can be used here.
Op math(std::size_t code) {
    MathOp op;
    // emplace takes its index as a template argument, so a run-time code cannot be passed on
    // directly and is matched branch by branch.
    if (code == 0) op.emplace<0>();
    else if (code == 12) op.emplace<12>();
    // Index 0 picks the math family of Op. The set below uses index 1 for logic and 2 for user
    // operators, matching the keys "Math", "Logic" and "User" in its JSON.
    return Op(std::in_place_index<0>, op);
}

// Mirrors the algorithm test with the roles swapped: the genome varies and the algorithm stays
// fixed. The gp rows need more preparation, because their primitive set is described twice, once
// as C++ values and once as JSON, and both must lead to equal sets.
TEST(ConfigRecords, EveryGenomeKindReadsIntoItsRecord) {
    using namespace genome;
    // Type numbers are positions in types: 0 is f64, 1 bool, 2 i64 and 3 pick. The primitive "if"
    // thus takes {1, 0, 0}, a bool and two f64, and returns 0, an f64. The entries must stay in
    // the same order and with the same numbers as in set_text below.
    RawPrimitiveSet raw{
        .types = {"f64", "bool", "i64", "pick"},
        .primitives = {Primitive{"add", math(0), {0, 0}, 0}, Primitive{"log", math(12), {0}, 0},
                       Primitive{"x", Op(std::in_place_index<0>, MathOp(std::in_place_index<19>, std::uint16_t{2})), {}, 0},
                       Primitive{"if", Op(std::in_place_index<1>, LogicOp(std::in_place_index<5>)), {1, 0, 0}, 0},
                       Primitive{"in", Op(std::in_place_index<1>, LogicOp(std::in_place_index<6>, std::uint16_t{1})), {}, 1},
                       Primitive{"f", Op(std::in_place_index<2>, std::uint32_t{3}), {0}, 0}},
        .constants = {{0, raw::Uniform{-1.0, 1.0}}, {2, raw::Integers{-3, 3}}, {3, std::vector{1.0, 2.0}},
                      {1, raw::Normal{0.0, 1.0}}},
        .root = 0};
    // The genome holds the set built from its description.
    const auto set = *gp::from_raw(raw);
    // The same set as raw, with the spelling varied on purpose: an operator without members
    // appears as a bare name, with null and with an empty object, and "x" is positional. The keys
    // "note", "comment" and the "seed" of Normal have no counterpart in raw, and the set read must
    // still equal the one built from it.
    const std::string set_text = R"({"types": ["f64", "bool", "i64", "pick"], "primitives": [
            {"name": "add", "value": {"Math": "Add"}, "args": [0, 0], "returns": 0},
            {"name": "log", "value": {"Math": {"Log": null}}, "args": [0], "returns": 0, "note": "skipped"},
            ["x", {"Math": {"Variable": 2}}, [], 0],
            {"name": "if", "value": {"Logic": {"If": {}}}, "args": [1, 0, 0], "returns": 0},
            {"name": "in", "value": {"Logic": {"Input": 1}}, "args": [], "returns": 1},
            {"name": "f", "value": {"User": 3}, "args": [0], "returns": 0}],
        "constants": [[0, {"Uniform": {"low": -1, "high": 1}}], [2, {"Integers": [-3, 3]}], [3, {"Choice": [1, 2]}],
                      [1, {"Normal": {"mean": 0, "deviation": 1, "seed": [5]}}]],
        "root": 0, "comment": {"any": "thing"}})";

    // As in the algorithm test, the text is an owning string, because the gp rows are joined
    // around set_text.
    struct Case {
        std::string text;
        Genome expected;
    };
    // Several rows sit at the edges. The integer bounds are the extremes of a 64-bit integer and
    // must arrive exactly; a detour through double would turn 9223372036854775807 into
    // 9223372036854775808. A length of 0 and empty bounds are read, and the grow depths [4, 1]
    // keep their order although the first is the larger, so reading does not check such ranges.
    const Case cases[] = {
        {R"({"type": "binary", "length": 100})", Binary{100}},
        {R"({"length": 0, "type": "binary"})", Binary{0}},
        {R"({"type": "integer", "bounds": [[0, 10], [-9223372036854775808, 9223372036854775807]]})",
         Integer{{{0, 10}, {INT64_MIN, INT64_MAX}}}},
        {R"({"type": "real", "bounds": [[-5, 5], [0, 1.5]]})", Real{{{-5.0, 5.0}, {0.0, 1.5}}}},
        {R"({"type": "real", "bounds": []})", Real{}},
        {R"(["permutation", 8])", Permutation{8}},
        {R"({"type": "adaptive_real", "bounds": [[0, 1]], "initial_step": 1})", AdaptiveReal{{{0.0, 1.0}}, 1.0}},
        {R"(["network", 4, 2])", Network{4, 2}},
        {R"({"type": "gp", "primitives": )" + set_text + R"(, "max_depth": 8, "max_size": 64,
             "init": {"type": "ramped_half_and_half", "depths": [2, 6]}})",
         Gp{set, 8, 64, init::RampedHalfAndHalf{{2, 6}}}},
        {R"(["gp", )" + set_text + R"(, 5, 30, {"type": 0, "depths": [3, 3]}])", Gp{set, 5, 30, init::Full{{3, 3}}}},
        {R"(["gp", )" + set_text + R"(, 5, 30, ["grow", [4, 1]]])", Gp{set, 5, 30, init::Grow{{4, 1}}}},
    };
    // One flag for each genome kind: binary, integer, real, permutation, adaptive_real, network
    // and gp. The number is written out, so it has to grow with Genome; index() is used unchecked
    // as a position.
    std::vector<bool> kinds_seen(7);
    for (const Case& c : cases) {
        auto run = read_run(run_text(c.text, some_algorithm));
        ASSERT_TRUE(run.has_value()) << c.text << ": " << describe(run.error());
        // For gp rows the set read from the text is built separately from the one in the expected
        // record, so this holds only if sets compare by content.
        EXPECT_TRUE(run->genome == c.expected) << c.text;
        kinds_seen[run->genome.index()] = true;
        // For gp this also checks that a built primitive set can be turned back into a description
        // from which an equal set is read.
        expect_written_and_read_back(run->genome);
    }
    for (std::size_t k = 0; k < kinds_seen.size(); ++k) EXPECT_TRUE(kinds_seen[k]) << "no case of kind " << k;
}

// A row for the operator families. The text can be a plain pointer because these rows use single
// string literals, which live as long as the program.
template <class T>
struct OperatorCase {
    const char* text;
    T expected;
};

// Shared loop of the operator tests. Taking the array by reference lets the compiler deduce both
// the family T and the row count N. Unlike algorithms and genomes, operators are read directly as
// T, without a run around them.
template <class T, std::size_t N>
void check_every_kind(const OperatorCase<T> (&cases)[N]) {
    // std::variant_size_v accepts a std::variant but not a class derived from one, hence the step
    // through variant_base_t. The size follows the family by itself, so a new kind without a row
    // fails the test with no change here.
    std::vector<bool> kinds_seen(std::variant_size_v<json::detail::variant_base_t<T>>);
    for (const auto& c : cases) {
        auto read = json::read<T>(c.text);
        // A failure returns from this helper and skips its remaining rows; the calling tests do
        // nothing after it.
        ASSERT_TRUE(read.has_value()) << c.text << ": " << describe(read.error());
        EXPECT_TRUE(*read == c.expected) << c.text;
        kinds_seen[read->index()] = true;
        expect_written_and_read_back(*read);
    }
    for (std::size_t k = 0; k < kinds_seen.size(); ++k) EXPECT_TRUE(kinds_seen[k]) << "no case of kind " << k;
}

TEST(ConfigRecords, EverySelectionKindReads) {
    using namespace select;
    // The first row puts "size" ahead of "type", so a member arrives before the kind it belongs to
    // is known. lexicographic_tournament appears with a null and with a given bucket_ratio, to
    // tell unset from 0.25. In the tarpeian row, [0, 3] is select kind 0, Tournament, with size 3;
    // the last row nests one tarpeian in another.
    const OperatorCase<Select> cases[] = {
        {R"({"size": 3, "type": "tournament"})", Tournament{3}},
        {R"({"type": "rank", "pressure": 2})", Rank{2.0}},
        {R"({"type": "roulette"})", Roulette{}},
        {R"(["stochastic_universal_sampling"])", StochasticUniversalSampling{}},
        {R"({"type": "truncation", "fraction": 0.5})", Truncation{0.5}},
        {R"({"type": "random"})", Random{}},
        {R"({"type": "lexicographic_tournament", "size": 7, "bucket_ratio": null})", LexicographicTournament{7, {}}},
        {R"(["lexicographic_tournament", 7, 0.25])", LexicographicTournament{7, 0.25}},
        {R"({"type": "double_tournament", "fitness_size": 7, "parsimony": 1.4, "size_first": true})",
         DoubleTournament{7, 1.4, true}},
        // The inner selection is read from the collected value: its tag may be a position.
        {R"(["tarpeian", [0, 3], 0.3])", Tarpeian{Select(Tournament{3}), 0.3}},
        {R"({"type": "tarpeian", "select": {"type": "tarpeian", "select": {"type": "roulette"}, "rate": 1}, "rate": 0.5})",
         Tarpeian{Select(Tarpeian{Select(Roulette{}), 1.0}), 0.5}},
    };
    check_every_kind(cases);
}

// Only one operator namespace is opened per test, because crossover and mutate both define
// Uniform, Point and Subtree. The algorithm table qualifies its operators for the same reason.
TEST(ConfigRecords, EveryCrossoverKindReads) {
    using namespace crossover;
    // Optional members are covered both ways: subtree with and without internal_rate,
    // differential_evolution with and without a repair. The repair is written here as an object
    // with null, while the moead row of the algorithm table gives it as a bare name.
    const OperatorCase<Crossover> cases[] = {
        {R"({"type": "uniform"})", Uniform{}},
        {R"({"type": "point", "points": 2})", Point{2}},
        {R"({"type": "none"})", None{}},
        {R"(["simulated_binary", 15])", SimulatedBinary{15.0}},
        {R"({"type": "blend", "alpha": 0.5})", Blend{0.5}},
        {R"({"type": "arithmetic"})", Arithmetic{}},
        {R"({"type": "order"})", Order{}},
        {R"({"type": "partially_mapped"})", PartiallyMapped{}},
        {R"({"type": "cycle"})", Cycle{}},
        {R"({"type": "edge_recombination"})", EdgeRecombination{}},
        {R"({"type": "subtree"})", Subtree{}},
        {R"({"type": "subtree", "internal_rate": 0.9})", Subtree{0.9}},
        {R"(["one_point"])", OnePoint{}},
        {R"({"type": "differential_evolution", "f": 0.5, "cr": 0.9})", DifferentialEvolution{0.5, 0.9, {}}},
        {R"(["differential_evolution", 0.5, 0.9, {"random": null}])", DifferentialEvolution{0.5, 0.9, Repair::Random}},
    };
    check_every_kind(cases);
}

TEST(ConfigRecords, EveryMutationKindReads) {
    using namespace mutate;
    // The expected value of the "mutations" row further down: two pairs of a number and a
    // mutation, in the order of the text. There the first mutation is tagged {"type": 11}, the
    // position of hoist counted from 0, and the second is tagged by name.
    Mutations mix;
    mix.mutations.emplace_back(1.0, Mutate(Hoist{}));
    mix.mutations.emplace_back(3.0, Mutate(Subtree{2}));
    // Empty braces stand for members the text omits or gives as null. Gaussian{{}, {}, 0.2}
    // matches ["gaussian", null, null, 0.2], where the nulls hold the places of rate and count so
    // that 0.2 lands in sigma. The last row shows that an empty mix can be read.
    const OperatorCase<Mutate> cases[] = {
        {R"({"type": "bit_flip"})", BitFlip{}},
        {R"(["bit_flip", 0.01, 2])", BitFlip{0.01, 2}},
        {R"({"type": "uniform", "count": 1})", Uniform{{}, 1}},
        {R"(["gaussian", null, null, 0.2])", Gaussian{{}, {}, 0.2}},
        {R"({"type": "polynomial", "rate": 1, "eta": 20})", Polynomial{1.0, {}, 20.0}},
        {R"({"type": "swap", "count": 1})", Swap{1}},
        {R"({"type": "inversion"})", Inversion{}},
        {R"({"type": "insertion"})", Insertion{}},
        {R"({"type": "scramble"})", Scramble{}},
        {R"({"type": "self_adaptive"})", SelfAdaptive{}},
        {R"({"type": "self_adaptive", "learning_rate": 0.3, "min_step": 1e-9})", SelfAdaptive{0.3, 1e-9}},
        {R"({"type": "subtree", "max_depth": 4})", Subtree{4}},
        {R"({"type": "point", "rate": 0.1})", Point{0.1, {}}},
        {R"({"type": "hoist"})", Hoist{}},
        {R"({"type": "shrink"})", Shrink{}},
        {R"({"type": "constant", "sigma": 0.1})", Constant{0.1}},
        // The mutations of a mix are read from the collected value: a tag may be a position.
        {R"({"type": "mutations", "mutations": [[1, {"type": 11}], [3, {"type": "subtree", "max_depth": 2}]]})", mix},
        {R"({"type": "mutations", "mutations": []})", Mutations{}},
    };
    check_every_kind(cases);
}

TEST(ConfigRecords, EveryReplacementSchemeReads) {
    using namespace scheme;
    // Zero replacements are accepted: the reader stores the number as given.
    const OperatorCase<Scheme> cases[] = {
        {R"({"elitism": 2, "type": "generational"})", Generational{2}},
        {R"({"type": "steady_state", "replacements": 0})", SteadyState{0}},
        {R"(["mu_plus_lambda", 10])", MuPlusLambda{10}},
        {R"({"type": "mu_comma_lambda", "lambda": 50})", MuCommaLambda{50}},
    };
    check_every_kind(cases);
}

// Records that hold a record of their own family copy and compare it by value.
TEST(ConfigRecords, NestedRecordsAreValues) {
    // The inner algorithm is reached through a dereference, so a copy that shared it with the
    // original would go unnoticed until one of them changed. The steps below make such a change.
    Algorithm staged = algorithm::Continuation{.algorithm = Algorithm(algorithm::Lbfgsb{.memory = 5}), .stages = 2};
    Algorithm copy = staged;
    EXPECT_TRUE(copy == staged);
    // A mutable reference into the copy. Raising memory from 5 to 6 must make the two differ while
    // the original keeps its 5.
    auto& inner = std::get<algorithm::Lbfgsb>(*std::get<algorithm::Continuation>(copy).algorithm);
    inner.memory = 6;
    EXPECT_FALSE(copy == staged);
    EXPECT_EQ(std::get<algorithm::Lbfgsb>(*std::get<algorithm::Continuation>(staged).algorithm).memory, 5u);

    Select tarpeian = select::Tarpeian{Select(select::Tournament{3}), 0.5};
    Select other = select::Tarpeian{Select(select::Tournament{4}), 0.5};
    // The two differ only in the inner tournament size, 3 against 4, so comparing just the outer
    // kind and rate would wrongly find them equal.
    EXPECT_FALSE(tarpeian == other);
    // Assigns over a record that already holds an inner selection, which has to be replaced, not
    // only filled in.
    other = tarpeian;
    EXPECT_TRUE(other == tarpeian);
    // Only the target is examined; other is not used again after the move.
    Select moved = std::move(other);
    EXPECT_TRUE(moved == tarpeian);
}

TEST(ConfigRecords, RunRecord) {
    // Here the run itself is positional: genome, algorithm, objectives, stop. The other tests give
    // these parts by key through run_text.
    auto run = read_run(R"([["binary", 8], {"type": "pso"}, ["minimize", {"maximize": null}],
                           {"generations": 100, "evaluations": 5000, "target": 1e-8, "seconds": 2.5, "stagnation": 20}])");
    ASSERT_TRUE(run.has_value()) << describe(run.error());
    EXPECT_TRUE(run->genome == Genome(genome::Binary{8}));
    EXPECT_TRUE(run->algorithm == Algorithm(algorithm::Pso{}));
    // Order counts, as the vectors are compared element by element. The extra parentheses keep the
    // preprocessor from splitting the macro argument at the comma inside the braces.
    EXPECT_EQ(run->objectives, (std::vector{Objective::Minimize, Objective::Maximize}));
    EXPECT_TRUE(run->stop == (Stop{.generations = 100, .evaluations = 5000, .target = 1e-8, .seconds = 2.5,
                                   .stagnation = 20}));

    // Absent and null leave a stop condition unset alike; an empty stop record reads.
    auto unset = read_run(run_text(real_genome, some_algorithm).replace(run_text(real_genome, some_algorithm).find(R"({"generations": 10})"),
                                                                       19, R"({"target": null})"));
    ASSERT_TRUE(unset.has_value()) << describe(unset.error());
    // Only target was named, as null, and the other four conditions were absent, so all five must
    // equal those of a default Stop.
    EXPECT_TRUE(unset->stop == Stop{});
}

}  // namespace
}  // namespace quorlane::config
