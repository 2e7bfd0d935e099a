// Refused configurations: every record's rules (unknown, duplicate and missing keys, wrong
// kinds, unknown names and tags, positional lengths) with the exact message and the key
// path the user sees, and the two readings of a run configuration's text.

#include <gtest/gtest.h>

#include <string>

#include "config/reading.hpp"

namespace quorlane::config::faults_test {
namespace {

// Where a case's text stands: the whole run, or one slot of a run whose other parts are
// fixed and valid.
enum class Where { Run, Algorithm, Genome, Select, Crossover, Mutate, Scheme, Variation, Op, Constants, Init };

// One row of a table: a text, the slot it is put into and the outcome wanted. The pointers refer
// to string literals, so a row owns nothing. The slot matters to the outcome: the text {} is
// missing "genome" at [.] when it is the run, and missing "crossover" at [algorithm] when it is
// the variation.
struct Case {
    Where where;
    // Inserted as it stands, with no quoting and no check, so a row may hold text that isn't valid
    // JSON. The syntax cases depend on that.
    const char* text;
    // Compared in full: a change in the wording, in the order of a list of keys or in the depth of
    // the path fails the row. A row that holds just "ok" is a text that must be accepted, as the
    // one with Logic's Input is.
    const char* fault;  // "{message} [{key path}]"
};

// Surrounds a genome and an algorithm with objectives and a stop record that are valid. The
// callers pass a valid text for whichever of the two isn't under test, so a refusal can come only
// from the case's own text. The genome is written first and is read before the algorithm.
std::string run_with(const std::string& genome, const std::string& algorithm) {
    return R"({"genome": )" + genome + R"(, "algorithm": )" + algorithm +
           R"(, "objectives": ["minimize"], "stop": {"generations": 10}})";
}

// Makes a whole run out of a case's text, so that the tables go through read_run and see the key
// path a user would see, not the shorter one of a slot read alone. For Where::Select the result is
// a run with a real genome and a "ga" algorithm whose select key holds the text.
std::string text_of(Where where, const std::string& text) {
    // The bounds are written as integers, and the reader takes them for floating-point ends. The
    // reverse isn't allowed: the tables below expect a refusal for 2.0 where a count is wanted.
    const std::string real = R"({"type": "real", "bounds": [[0, 1]]})";
    // A genetic algorithm whose operators are fixed but for the one of the case.
    std::string select = R"({"type": "random"})", crossover = R"({"type": "none"})", mutate = R"({"type": "hoist"})";
    // A null leaves an optional key unset, so the text can hold the scheme key in each case and
    // only its value changes.
    std::string scheme = "null";
    // A "gp" genome with one primitive and one constants entry.
    std::string op = R"({"User": 0})", constants = R"([0, {"Uniform": [0, 1]}])";
    // This becomes the last key of the genome. A fault in a case's op or constants is met before
    // it, and a case for this slot is reached only after the set has been built from the valid
    // defaults.
    std::string init = R"({"type": "full", "depths": [1, 3]})";
    // Run, Algorithm, Genome and Variation return at once with surroundings of their own. The
    // others overwrite one string above, and the code after the switch assembles the text from all
    // of them. A new operator slot therefore needs a default, a case here and a place in one of
    // the two texts below. With no default label, a compiler can warn about a Where that has no
    // case.
    switch (where) {
        case Where::Run: return text;
        case Where::Algorithm: return run_with(real, text);
        case Where::Genome: return run_with(text, R"({"type": "cmaes"})");
        // The variation record is reached through "nsga2", one of five algorithms in these tables
        // with such a key. The required population_size is given and the variation comes last, so
        // the first fault the reader can meet lies in the case's text.
        case Where::Variation:
            return run_with(real, R"({"type": "nsga2", "population_size": 10, "variation": )" + text + "}");
        case Where::Select: select = text; break;
        case Where::Crossover: crossover = text; break;
        case Where::Mutate: mutate = text; break;
        case Where::Scheme: scheme = text; break;
        case Where::Op: op = text; break;
        case Where::Constants: constants = text; break;
        case Where::Init: init = text; break;
    }
    // These three slots lie inside the genome, so their faults end in [genome], and the algorithm
    // is a plain "cmaes". The reader accepts that pair: the row with Logic's Input expects "ok"
    // for it. Reading a run thus doesn't judge whether this algorithm can work on this genome.
    if (where == Where::Op || where == Where::Constants || where == Where::Init)
        return run_with(R"({"type": "gp", "primitives": {"types": ["f64"], "primitives": [{"name": "p", "value": )" + op +
                            R"(, "args": [], "returns": 0}], "constants": [)" + constants +
                            R"(], "root": 0}, "max_depth": 5, "max_size": 20, "init": )" + init + "}",
                        R"({"type": "cmaes"})");
    // The operators are written in the order select, crossover, mutate, scheme. The ones that a
    // case leaves alone are valid, so the replaced one is the only possible source of a fault, and
    // it is reported at [algorithm] because that is where the path stops for a nested choice.
    return run_with(real, R"({"type": "ga", "population_size": 10, "select": )" + select + R"(, "crossover": )" +
                              crossover + R"(, "mutate": )" + mutate + R"(, "scheme": )" + scheme + "}");
}

// "{message} [{key path}]", or "ok".
std::string fault(const std::string& text) {
    // One fault comes back even when a text has several, so the rows also pin which one wins.
    // message leaves out the line and column, which spares the tables from counting characters.
    // Positions are tested further down, through read_configuration and from_text.
    auto run = read_run(text);
    // The path is "." for a fault of the run itself, as when "genome" is missing, and otherwise
    // the keys joined by dots with list positions in brackets, as in objectives[0].minimize.
    return run ? std::string("ok") : run.error().message + " [" + run.error().path.text() + "]";
}

// Taking the array by reference keeps its length in the type, so a table is passed without a count
// and a row can be added without changing anything else.
template <std::size_t N>
void check(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const std::string text = text_of(c.where, c.text);
        // EXPECT lets the rows after a mismatch run as well. Rows have no names, so the full text
        // is printed to show which one failed.
        EXPECT_EQ(fault(text), c.fault) << text;
    }
}

// The list of an unknown-key message names a record's keys in declaration order, which
// is also the order of its positional form.
TEST(ConfigFaults, UnknownKeysListTheRecordsKeys) {
    // The wording depends on how many keys the record has. None gives "there are no fields", as
    // for the "random" selection; one key is named alone; two are joined by "or"; three or more
    // follow "one of". The tag "type" isn't listed for the tagged choices, since it has already
    // picked the record. A key added to a record therefore changes its row here and can change the
    // form of the sentence too, as when "size" alone becomes one of two.
    const Case cases[] = {
        {Where::Run, R"({"seed": 1})", "unknown field `seed`, expected one of `genome`, `algorithm`, `objectives`, `stop` [seed]"},
        {Where::Run, R"({"stop": {"time": 1}})", "unknown field `time`, expected one of `generations`, `evaluations`, `target`, `seconds`, `stagnation` [stop.time]"},
        {Where::Algorithm, R"({"type": "ga", "population": null})", "unknown field `population`, expected one of `population_size`, `seed`, `select`, `crossover`, `mutate`, `crossover_rate`, `mutation_rate`, `scheme`, `parallel_breeding`, `initial_genomes` [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `compatibility`, `weight_mutation`, `weight_deviations`, `structural_mutation`, `reproduction`, `selection`, `stagnation`, `activation`, `feed_forward`, `initial`, `sharing`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `seed`, `l_shade`, `strategy`, `control`, `restarts`, `parallel_breeding` [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parent": 5})", "unknown field `parent`, expected one of `parents`, `offspring`, `recombination`, `rho`, `selection`, `step_sizes`, `initial_step`, `parallel_breeding`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "zz": 0})", "unknown field `zz`, expected one of `islands`, `topology`, `interval`, `migrants`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "cmaes", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `seed`, `restarts`, `initial_step`, `covariance`, `min_step` [algorithm]"},
        {Where::Algorithm, R"({"type": "pso", "inertia": 0.7})", "unknown field `inertia`, expected one of `population_size`, `seed`, `ring` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `sigma`, `optimizer`, `weight_decay`, `evaluate_mean`, `initial_mean`, `parallel_breeding`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "zz": 0})", "unknown field `zz`, expected one of `seed`, `neighbor`, `neighbors`, `acceptance`, `restart` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "zz": 0})", "unknown field `zz`, expected one of `step`, `gradients`, `difference_step`, `gradient_tolerance`, `step_tolerance`, `restarts`, `initial_genome`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "zz": 0})", "unknown field `zz`, expected one of `initial_points`, `initial_genomes`, `acquisition`, `kernel`, `noise`, `output`, `raw_samples`, `acquisition_starts`, `hyperparameter_starts`, `batch`, `fantasy`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "nelder_mead", "zz": 0})", "unknown field `zz`, expected one of `coefficients`, `initial_step`, `initial_step_absolute`, `tolerance`, `restarts`, `speculative`, `initial_genome`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "mma", "zz": 0})", "unknown field `zz`, expected one of `method`, `asymptote_initial`, `asymptote_decrease`, `asymptote_increase`, `move_limit`, `constraint_cost`, `kkt_tolerance`, `step_tolerance`, `restoration`, `parallel_sums`, `initial_genome`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "lbfgsb", "zz": 0})", "unknown field `zz`, expected one of `memory`, `gradients`, `difference_step`, `gradient_tolerance`, `function_tolerance`, `max_line_search`, `restarts`, `keep_pairs`, `initial_genome`, `seed` [algorithm]"},
        {Where::Algorithm, R"({"type": "continuation", "zz": 0})", "unknown field `zz`, expected one of `algorithm`, `stages`, `generations`, `keep` [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga2", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `seed`, `variation`, `initial_genomes` [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga3", "zz": 0})", "unknown field `zz`, expected one of `reference_directions`, `population_size`, `seed`, `variation` [algorithm]"},
        {Where::Algorithm, R"({"type": "spea2", "offspring": 10})", "unknown field `offspring`, expected one of `population_size`, `seed`, `variation` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "zz": 0})", "unknown field `zz`, expected one of `weights`, `neighbors`, `neighbor_mating`, `max_replacements`, `decomposition`, `seed`, `variation` [algorithm]"},
        {Where::Algorithm, R"({"type": "sms_emoa", "zz": 0})", "unknown field `zz`, expected one of `population_size`, `offspring`, `seed`, `variation` [algorithm]"},
        // Kinds of the nested choices, and the records they hold.
        {Where::Select, R"({"type": "tournament", "k": 3})", "unknown field `k`, expected `size` [algorithm]"},
        {Where::Select, R"({"type": "rank", "k": 3})", "unknown field `k`, expected `pressure` [algorithm]"},
        {Where::Select, R"({"type": "truncation", "k": 3})", "unknown field `k`, expected `fraction` [algorithm]"},
        {Where::Select, R"({"type": "lexicographic_tournament", "k": 3})", "unknown field `k`, expected `size` or `bucket_ratio` [algorithm]"},
        {Where::Select, R"({"type": "double_tournament", "k": 3})", "unknown field `k`, expected one of `fitness_size`, `parsimony`, `size_first` [algorithm]"},
        {Where::Select, R"({"type": "tarpeian", "k": 3})", "unknown field `k`, expected `select` or `rate` [algorithm]"},
        {Where::Select, R"({"type": "random", "size": 3})", "unknown field `size`, there are no fields [algorithm]"},
        {Where::Crossover, R"({"type": "point", "k": 1})", "unknown field `k`, expected `points` [algorithm]"},
        {Where::Crossover, R"({"type": "simulated_binary", "k": 1})", "unknown field `k`, expected `eta` [algorithm]"},
        {Where::Crossover, R"({"type": "blend", "k": 1})", "unknown field `k`, expected `alpha` [algorithm]"},
        {Where::Crossover, R"({"type": "subtree", "k": 1})", "unknown field `k`, expected `internal_rate` [algorithm]"},
        {Where::Crossover, R"({"type": "differential_evolution", "k": 1})", "unknown field `k`, expected one of `f`, `cr`, `repair` [algorithm]"},
        {Where::Crossover, R"({"type": "uniform", "k": 1})", "unknown field `k`, there are no fields [algorithm]"},
        {Where::Mutate, R"({"type": "bit_flip", "sigma": 1})", "unknown field `sigma`, expected `rate` or `count` [algorithm]"},
        {Where::Mutate, R"({"type": "uniform", "sigma": 1})", "unknown field `sigma`, expected `rate` or `count` [algorithm]"},
        {Where::Mutate, R"({"type": "gaussian", "k": 1})", "unknown field `k`, expected one of `rate`, `count`, `sigma` [algorithm]"},
        {Where::Mutate, R"({"type": "polynomial", "k": 1})", "unknown field `k`, expected one of `rate`, `count`, `eta` [algorithm]"},
        {Where::Mutate, R"({"type": "swap", "k": 1})", "unknown field `k`, expected `count` [algorithm]"},
        {Where::Mutate, R"({"type": "self_adaptive", "k": 1})", "unknown field `k`, expected `learning_rate` or `min_step` [algorithm]"},
        {Where::Mutate, R"({"type": "subtree", "k": 1})", "unknown field `k`, expected `max_depth` [algorithm]"},
        {Where::Mutate, R"({"type": "point", "k": 1})", "unknown field `k`, expected `rate` or `count` [algorithm]"},
        {Where::Mutate, R"({"type": "constant", "k": 1})", "unknown field `k`, expected `sigma` [algorithm]"},
        {Where::Mutate, R"({"type": "mutations", "k": 1})", "unknown field `k`, expected `mutations` [algorithm]"},
        {Where::Mutate, R"({"type": "inversion", "count": 1})", "unknown field `count`, there are no fields [algorithm]"},
        {Where::Scheme, R"({"type": "generational", "k": 1})", "unknown field `k`, expected `elitism` [algorithm]"},
        {Where::Scheme, R"({"type": "steady_state", "elitism": 2})", "unknown field `elitism`, expected `replacements` [algorithm]"},
        {Where::Scheme, R"({"type": "mu_plus_lambda", "k": 1})", "unknown field `k`, expected `lambda` [algorithm]"},
        {Where::Scheme, R"({"type": "mu_comma_lambda", "k": 1})", "unknown field `k`, expected `lambda` [algorithm]"},
        // The variation record is not a tagged choice: "type" is a key like any other.
        {Where::Variation, R"({"type": "x"})", "unknown field `type`, expected one of `crossover`, `mutate`, `crossover_rate`, `mutation_rate`, `eliminate_duplicates` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "optimizer": {"type": "adam", "k": 1}})", "unknown field `k`, expected one of `learning_rate`, `beta1`, `beta2` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "optimizer": {"type": "sgd", "beta1": 1}})", "unknown field `beta1`, expected `learning_rate` or `momentum` [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "acceptance": {"type": "improving", "tenure": 5}})", "unknown field `tenure`, there are no fields [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "acceptance": {"type": "annealing", "k": 5}})", "unknown field `k`, expected `initial_temperature` or `cooling` [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "acceptance": {"type": "tabu", "0": 5}})", "unknown field `0`, expected `tenure` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "gradient", "k": 1}})", "unknown field `k`, expected `learning_rate` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "momentum", "k": 1}})", "unknown field `k`, expected `learning_rate` or `momentum` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "nesterov", "k": 1}})", "unknown field `k`, expected `learning_rate` or `momentum` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "adam", "k": 1}})", "unknown field `k`, expected one of `learning_rate`, `beta1`, `beta2`, `epsilon` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "adamw", "k": 1}})", "unknown field `k`, expected one of `learning_rate`, `beta1`, `beta2`, `epsilon`, `weight_decay` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "decomposition": {"type": "pbi", "k": 1}})", "unknown field `k`, expected `theta` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "decomposition": {"type": "tchebycheff", "theta": 1}})", "unknown field `theta`, there are no fields [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": "probability_of_improvement", "xi": 0.01, "beta": 2}})", "unknown field `beta`, expected `xi` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": "upper_confidence_bound", "xi": 0.01}})", "unknown field `xi`, expected `beta` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "noise": {"type": "fixed", "min": 0.1}})", "unknown field `min`, expected `variance` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "noise": {"type": "learned", "variance": 0.1}})", "unknown field `variance`, expected `min` [algorithm]"},
        {Where::Genome, R"({"type": "binary", "length": 10, "bounds": []})", "unknown field `bounds`, expected `length` [genome]"},
        {Where::Genome, R"({"type": "integer", "length": 10})", "unknown field `length`, expected `bounds` [genome]"},
        {Where::Genome, R"({"type": "real", "length": 10})", "unknown field `length`, expected `bounds` [genome]"},
        {Where::Genome, R"({"type": "permutation", "bounds": []})", "unknown field `bounds`, expected `length` [genome]"},
        {Where::Genome, R"({"type": "adaptive_real", "length": 10})", "unknown field `length`, expected `bounds` or `initial_step` [genome]"},
        {Where::Genome, R"({"type": "network", "length": 10})", "unknown field `length`, expected `inputs` or `outputs` [genome]"},
        {Where::Genome, R"({"type": "gp", "seed": 10})", "unknown field `seed`, expected one of `primitives`, `max_depth`, `max_size`, `init` [genome]"},
        {Where::Init, R"({"type": "grow", "depths": [1, 3], "depth": 2})", "unknown field `depth`, expected `depths` [genome]"},
    };
    // An unknown key is refused before missing keys are looked for: {"type": "ga", "population":
    // null} lacks population_size as well, yet the message is about population. Its value plays no
    // part, so null is refused like a number. The path ends with the unknown key in the plain
    // records, as in stop.time, but stops at algorithm or genome for a key inside those, however
    // deep it lies.
    check(cases);
}

// These rows also pin which keys have defaults, because a key with a default is passed over in
// silence. {"type": "es", "parents": 5} names "offspring", and BothReadingsOfARunText accepts an
// "es" with just those two, so its other seven keys may be left out. In the same way a "gaussian"
// mutation with only a rate names "sigma" and doesn't mention "count", which stands before it.
TEST(ConfigFaults, MissingKeysNameTheFirstInDeclarationOrder) {
    // A nested record is completed before the one that holds it. {"type": "moead",
    // "decomposition": {"type": "pbi"}} lacks "weights" too, but the message names "theta": the
    // decomposition is read when its key is met, and the outer record looks for its missing keys
    // only at its end. The "adaptive_real" row works the other way round, as its empty bounds are
    // accepted and the missing step is the fault.
    const Case cases[] = {
        {Where::Run, "{}", "missing field `genome` [.]"},
        {Where::Run, R"({"genome": ["binary", 8], "algorithm": {"type": "cmaes"}, "objectives": []})", "missing field `stop` [.]"},
        {Where::Algorithm, R"({"type": "ga"})", "missing field `population_size` [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "select": {"type": "random"}})", "missing field `crossover` [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": 5})", "missing field `offspring` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es"})", "missing field `population_size` [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search"})", "missing field `neighbor` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order"})", "missing field `step` [algorithm]"},
        {Where::Algorithm, R"({"type": "continuation"})", "missing field `algorithm` [algorithm]"},
        {Where::Algorithm, R"({"type": "continuation", "algorithm": {"type": "lbfgsb"}})", "missing field `stages` [algorithm]"},
        {Where::Algorithm, R"({"type": "islands"})", "missing field `islands` [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga2", "seed": 1})", "missing field `population_size` [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga3"})", "missing field `reference_directions` [algorithm]"},
        {Where::Algorithm, R"({"type": "spea2", "population_size": 5})", "missing field `variation` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead"})", "missing field `weights` [algorithm]"},
        {Where::Algorithm, R"({"type": "sms_emoa", "population_size": 5})", "missing field `variation` [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": [{"type": "de"}, {"population_size": 5}]})", "missing field `type` [algorithm]"},
        {Where::Select, R"({"type": "double_tournament"})", "missing field `fitness_size` [algorithm]"},
        {Where::Select, R"({"type": "tarpeian", "select": {"type": "random"}})", "missing field `rate` [algorithm]"},
        {Where::Crossover, R"({"type": "differential_evolution", "cr": 0.9})", "missing field `f` [algorithm]"},
        {Where::Mutate, R"({"type": "gaussian", "rate": 0.1})", "missing field `sigma` [algorithm]"},
        {Where::Mutate, R"({"type": "swap"})", "missing field `count` [algorithm]"},
        {Where::Scheme, R"({"type": "generational"})", "missing field `elitism` [algorithm]"},
        {Where::Scheme, R"({"elitism": 1})", "missing field `type` [algorithm]"},
        {Where::Variation, "{}", "missing field `crossover` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "population_size": 4, "optimizer": {"type": "adam", "learning_rate": 0.1}})", "missing field `beta1` [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "acceptance": {"type": "annealing"}})", "missing field `initial_temperature` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "adamw"}})", "missing field `weight_decay` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "decomposition": {"type": "pbi"}})", "missing field `theta` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": "probability_of_improvement"}})", "missing field `xi` [algorithm]"},
        {Where::Genome, R"({"type": "binary"})", "missing field `length` [genome]"},
        {Where::Genome, R"({"type": "adaptive_real", "bounds": []})", "missing field `initial_step` [genome]"},
        {Where::Genome, R"({"type": "network"})", "missing field `inputs` [genome]"},
        {Where::Genome, R"({"type": "gp", "max_depth": 1})", "missing field `primitives` [genome]"},
        {Where::Genome, R"({"type": "gp", "primitives": {"types": []}})", "missing field `primitives` [genome]"},
        {Where::Constants, R"([0, {"Normal": {"mean": 0}}])", "missing field `deviation` [genome]"},
        {Where::Init, R"({"type": "full"})", "missing field `depths` [genome]"},
    };
    // Defaults belong to the record and not to the name of a kind. The optimizer "adam" of
    // "open_es" with a learning_rate still needs "beta1", whereas the step "adamw" of
    // "first_order" with no keys at all names "weight_decay", the last of its five, so the four
    // before it may be absent. A primitives object with an empty list of types is reported for its
    // missing key and not for the empty list, because the set can't be judged until its
    // description is complete.
    check(cases);
}

// Two wordings separate the causes. A value of the wrong kind is an "invalid type" and one of the
// right kind but out of range is an "invalid value": for a count, 2.0 is the first and -1 the
// second. Kinds aren't converted, so the string "0.9" isn't a rate and the integer 1 isn't a
// boolean. An integer where a floating-point number is wanted is the one step allowed, as the
// bounds of the fixed genome show.
TEST(ConfigFaults, WrongKindsOfValue) {
    // The large numbers lie just past a limit. 4294967296 is 2^32 for a u32, 9223372036854775808
    // is 2^63 for an i64, and 9007199254740993 is 2^53 + 1 for the Integers generator.
    // 18446744073709551616 is 2^64, too large for a u64; it arrives as the floating-point number
    // 1.8446744073709552e19 and is refused for its kind, not its range. 70000 only has to be above
    // 65535, the largest u16.
    const Case cases[] = {
        {Where::Run, R"({"stop": {"generations": 1.5}})", "invalid type: floating point `1.5`, expected u64 [stop.generations]"},
        {Where::Run, R"({"stop": 3})", "invalid type: integer `3`, expected struct Stop [stop]"},
        {Where::Run, R"({"objectives": "minimize"})", "invalid type: string \"minimize\", expected a sequence [objectives]"},
        {Where::Run, R"({"objectives": [{"minimize": {}}]})", "invalid type: map, expected unit [objectives[0].minimize]"},
        {Where::Run, "5", "invalid type: integer `5`, expected struct Run [.]"},
        {Where::Algorithm, R"({"type": "es", "parents": 5, "offspring": 35, "rho": 2.0})", "invalid type: floating point `2.0`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": -1, "offspring": 35})", "invalid value: integer `-1`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": 5, "offspring": 35, "seed": -1})", "invalid value: integer `-1`, expected u64 [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": null})", "invalid type: null, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "seed": 18446744073709551616})", "invalid type: floating point `1.8446744073709552e19`, expected u64 [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "crossover_rate": "0.9"})", "invalid type: string \"0.9\", expected f64 [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "parallel_breeding": 1})", "invalid type: integer `1`, expected a boolean [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "initial_genomes": {"nodes": []}})", "invalid type: map, expected a sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "ga", "population_size": 5, "select": null})", "invalid type: null, expected internally tagged enum Select [algorithm]"},
        {Where::Select, R"({"type": "tarpeian", "select": "roulette", "rate": 1})", "invalid type: string \"roulette\", expected internally tagged enum Select [algorithm]"},
        {Where::Select, R"({"type": "double_tournament", "fitness_size": 7, "parsimony": 1, "size_first": 1})", "invalid type: integer `1`, expected a boolean [algorithm]"},
        {Where::Crossover, R"({"type": "point", "points": 2.0})", "invalid type: floating point `2.0`, expected usize [algorithm]"},
        {Where::Mutate, R"({"type": "gaussian", "sigma": null})", "invalid type: null, expected f64 [algorithm]"},
        {Where::Mutate, R"({"type": "bit_flip", "count": -1})", "invalid value: integer `-1`, expected usize [algorithm]"},
        {Where::Mutate, R"({"type": "mutations", "mutations": [{"type": "hoist"}]})", "invalid type: map, expected a tuple of size 2 [algorithm]"},
        {Where::Mutate, R"({"type": "mutations", "mutations": [[1.0]]})", "invalid length 1, expected a tuple of size 2 [algorithm]"},
        {Where::Mutate, R"({"type": "mutations", "mutations": [[null, {"type": "hoist"}]]})", "invalid type: null, expected f64 [algorithm]"},
        {Where::Scheme, R"({"type": "mu_plus_lambda", "lambda": 10.0})", "invalid type: floating point `10.0`, expected usize [algorithm]"},
        {Where::Scheme, R"("generational")", "invalid type: string \"generational\", expected internally tagged enum Scheme [algorithm]"},
        {Where::Variation, R"({"crossover": {"type": "uniform"}, "mutate": {"type": "hoist"}, "eliminate_duplicates": "false"})", "invalid type: string \"false\", expected a boolean [algorithm]"},
        {Where::Variation, "5", "invalid type: integer `5`, expected struct Variation [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga2", "population_size": 5, "variation": {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, "initial_genomes": [{"nodes": [{"Primitive": 4294967296}]}]})", "invalid value: integer `4294967296`, expected u32 [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga2", "population_size": 5, "variation": {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, "initial_genomes": [{"nodes": [{"Constant": {"ty": 0, "value": null}}]}]})", "invalid type: null, expected f64 [algorithm]"},
        {Where::Algorithm, R"({"type": "nsga2", "population_size": 5, "variation": {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, "initial_genomes": [{"nodes": ["Constant"]}]})", "invalid type: unit variant, expected struct variant [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": {"type": "ga"}})", "invalid type: map, expected a sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": [], "interval": -1})", "invalid value: integer `-1`, expected u64 [algorithm]"},
        {Where::Algorithm, R"({"type": "continuation", "algorithm": null, "stages": 2})", "invalid type: null, expected internally tagged enum Algorithm [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": null})", "invalid type: null, expected internally tagged enum Mutate [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "restart": [10]})", "invalid length 1, expected a tuple of size 2 [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "restart": [10, 3, 1]})", "invalid length 3, expected 2 elements in sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "restart": [-1, 2]})", "invalid value: integer `-1`, expected u64 [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "restart": [10, 2.5]})", "invalid type: floating point `2.5`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "restart": {"patience": 10}})", "invalid type: map, expected a tuple of size 2 [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "acceptance": {"type": "tabu", "tenure": 2.0}})", "invalid type: floating point `2.0`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": null})", "invalid type: null, expected internally tagged enum FirstOrderStep [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "population_size": 4, "initial_mean": [1, "2"]})", "invalid type: string \"2\", expected f64 [algorithm]"},
        {Where::Algorithm, R"({"type": "lbfgsb", "memory": 5.0})", "invalid type: floating point `5.0`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "compatibility": [1, 1, 0.4]})", "invalid length 3, expected a tuple of size 4 [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "compatibility": [1, 1, 0.4, 3, 0]})", "invalid length 5, expected 4 elements in sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "weight_mutation": 0.8})", "invalid type: floating point `0.8`, expected a tuple of size 2 [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "reproduction": [1, 2]})", "invalid length 2, expected a tuple of size 3 [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "selection": [5.0, 0.2]})", "invalid type: floating point `5.0`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "selection": [5, null]})", "invalid type: null, expected f64 [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "stagnation": -5})", "invalid value: integer `-5`, expected u64 [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "feed_forward": "true"})", "invalid type: string \"true\", expected a boolean [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "initial": {"unconnected": 1}})", "invalid type: integer `1`, expected unit [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "initial": 0})", "invalid type: integer `0`, expected string or map [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "sharing": {}})", "invalid value: map, expected map with a single key [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "batch": -4})", "invalid value: integer `-4`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "initial_genomes": [0.5, 1]})", "invalid type: floating point `0.5`, expected a sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "initial_genomes": [[0.5, null]]})", "invalid type: null, expected f64 [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": "expected_improvement"})", "invalid type: string \"expected_improvement\", expected internally tagged enum Acquisition [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": ["expected_improvement", 0.1]})", "invalid length 1, expected 0 elements in sequence [algorithm]"},
        // The kinds without keys refuse members beside the tag, as the other records without keys do.
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": "expected_improvement", "xi": 1}})", "unknown field `xi`, there are no fields [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"xi": 0.1, "type": "log_expected_improvement"}})", "unknown field `xi`, there are no fields [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": 0, "beta": 2}})", "unknown field `beta`, there are no fields [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "population_size": 2.5})", "invalid type: floating point `2.5`, expected usize [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "l_shade": -1})", "invalid value: integer `-1`, expected u64 [algorithm]"},
        // The untagged choices report only their own message.
        {Where::Algorithm, R"({"type": "de", "strategy": "Rand1"})", "data did not match any variant of untagged enum DeStrategy [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "strategy": {"best1": {}}})", "data did not match any variant of untagged enum DeStrategy [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "strategy": {"p": 0.1, "archive": 2, "x": 1}})", "data did not match any variant of untagged enum DeStrategy [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "control": {"f": 0.5}})", "data did not match any variant of untagged enum DeControl [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "control": {"memory": 6.5}})", "data did not match any variant of untagged enum DeControl [algorithm]"},
        {Where::Algorithm, R"({"type": "de", "restarts": {"tolerance": 1e-8, "patience": 2.5}})", "data did not match any variant of untagged enum DeRestarts [algorithm]"},
        {Where::Algorithm, R"({"type": "nelder_mead", "coefficients": {"standard": {}}})", "data did not match any variant of untagged enum NelderMeadCoefficients [algorithm]"},
        {Where::Algorithm, R"({"type": "nelder_mead", "coefficients": [1, 2, 0.5]})", "data did not match any variant of untagged enum NelderMeadCoefficients [algorithm]"},
        {Where::Algorithm, R"({"type": "nelder_mead", "coefficients": {"reflection": 1, "expansion": 2, "contraction": 0.5}})", "data did not match any variant of untagged enum NelderMeadCoefficients [algorithm]"},
        {Where::Genome, R"({"type": "binary", "length": 8.0})", "invalid type: floating point `8.0`, expected usize [genome]"},
        {Where::Genome, R"({"type": "binary", "length": -1})", "invalid value: integer `-1`, expected usize [genome]"},
        {Where::Genome, R"({"type": "integer", "bounds": [[0, 1.5]]})", "invalid type: floating point `1.5`, expected i64 [genome]"},
        {Where::Genome, R"({"type": "integer", "bounds": [[0, 9223372036854775808]]})", "invalid value: integer `9223372036854775808`, expected i64 [genome]"},
        {Where::Genome, R"({"type": "real", "bounds": 5})", "invalid type: integer `5`, expected a sequence [genome]"},
        {Where::Genome, R"({"type": "real", "bounds": [[0]]})", "invalid length 1, expected a tuple of size 2 [genome]"},
        {Where::Genome, R"({"type": "real", "bounds": [[0, 1, 2]]})", "invalid length 3, expected 2 elements in sequence [genome]"},
        {Where::Genome, R"({"type": "real", "bounds": [{"low": 0, "high": 1}]})", "invalid type: map, expected a tuple of size 2 [genome]"},
        {Where::Genome, R"({"type": "adaptive_real", "bounds": [], "initial_step": "1"})", "invalid type: string \"1\", expected f64 [genome]"},
        {Where::Genome, R"({"type": "network", "inputs": 4, "outputs": -2})", "invalid value: integer `-2`, expected usize [genome]"},
        {Where::Genome, R"("real")", "invalid type: string \"real\", expected internally tagged enum Genome [genome]"},
        {Where::Op, R"({"Math": "Variable"})", "invalid type: unit variant, expected newtype variant [genome]"},
        {Where::Op, R"({"Math": {"Variable": 70000}})", "invalid value: integer `70000`, expected u16 [genome]"},
        {Where::Op, R"({"User": -1})", "invalid value: integer `-1`, expected u32 [genome]"},
        {Where::Op, "5", "invalid type: integer `5`, expected string or map [genome]"},
        {Where::Op, R"({"Math": "Add", "Logic": "And"})", "invalid value: map, expected map with a single key [genome]"},
        {Where::Constants, "[0]", "invalid length 1, expected a tuple of size 2 [genome]"},
        // generators are checked as they are read, the set when its description is complete
        {Where::Constants, R"([0, {"Uniform": [1, 0]}])", "invalid setting `constants`: the range must be non-empty and finite, got 1.0..=0.0 [genome]"},
        {Where::Constants, R"([0, {"Integers": {"low": 0, "high": 9007199254740993}}])", "invalid setting `constants`: the range must be non-empty and within ±2^53, got 0..=9007199254740993 [genome]"},
        {Where::Constants, R"([0, {"Choice": []}])", "invalid setting `constants`: the values must be finite, and at least one, got [] [genome]"},
        {Where::Constants, R"([0, {"Normal": {"mean": 0, "deviation": -1}}])", "invalid setting `constants`: the mean must be finite and the deviation positive and finite, got 0 and -1 [genome]"},
        {Where::Constants, R"([1, {"Choice": [1]}])", "invalid setting `primitives`: constants of the type Type(1), which isn't a type of the set [genome]"},
        {Where::Op, R"({"Math": "Add"})", "invalid setting `primitives`: `p` has 0 arguments, but Add takes 2 [genome]"},
        {Where::Op, R"({"Logic": {"Input": 3}})", "ok"},
        {Where::Op, R"({"Math": {"Add": null}})", "invalid setting `primitives`: `p` has 0 arguments, but Add takes 2 [genome]"},
        {Where::Constants, R"([0, {"Uniform": 5}])", "invalid type: integer `5`, expected struct variant [genome]"},
        {Where::Constants, R"([0, {"Integers": {"low": 1.5, "high": 2}}])", "invalid type: floating point `1.5`, expected i64 [genome]"},
        {Where::Constants, R"([70000, {"Choice": [1]}])", "invalid value: integer `70000`, expected u16 [genome]"},
        {Where::Init, R"({"type": "full", "depths": [2, 6, 8]})", "invalid length 3, expected 2 elements in sequence [genome]"},
        {Where::Init, R"({"type": "full", "depths": [2.0, 6]})", "invalid type: floating point `2.0`, expected usize [genome]"},
        {Where::Init, R"({"type": "full", "depths": 3})", "invalid type: integer `3`, expected a tuple of size 2 [genome]"},
    };
    // A tuple has a message for each side of a wrong length. Three elements for the four of
    // "compatibility" give "invalid length 3, expected a tuple of size 4"; five give "invalid
    // length 5, expected 4 elements in sequence". Elements are judged as they are read, so [5.0,
    // 0.2] for "selection" fails on its first. In the Op rows, {"Add": null} means the same as
    // "Add": both get as far as the set's check, which counts 0 arguments where Add takes 2.
    check(cases);
}

// Names must match exactly, in case and in separators: "GA", "BitFlip" and "fully-connected" are
// unknown. The spelling isn't uniform between the lists, so it can't be guessed from one to
// another. The topologies use an underscore, while the fantasy names use a hyphen, which makes
// "liar_min" the refused form there. The primitives' names begin with a capital, so "add" is
// unknown and "Add" isn't.
TEST(ConfigFaults, UnknownNamesAndTags) {
    // A position counts from 0 through the names in the order listed. Selection has nine kinds, so
    // 8 is the last position and 9 the first one refused. A kind added to a list raises the limit
    // in its row, and one put in the middle also gives the later numbers a new meaning for files
    // that already use them. A negative number isn't treated as a position out of range: -1 gets
    // the message for a wrong kind of value.
    const Case cases[] = {
        // The algorithm's and the genome's own tag: a name, never a position.
        {Where::Algorithm, R"({"type": "GA"})", "unknown variant `GA`, expected one of `ga`, `neat`, `de`, `es`, `islands`, `cmaes`, `pso`, `open_es`, `local_search`, `first_order`, `bo`, `nelder_mead`, `mma`, `lbfgsb`, `continuation`, `nsga2`, `nsga3`, `spea2`, `moead`, `sms_emoa` [algorithm.type]"},
        {Where::Algorithm, R"({"type": 0})", "invalid type: integer `0`, expected variant identifier [algorithm.type]"},
        {Where::Algorithm, "[]", "missing field `type` [algorithm]"},
        {Where::Algorithm, R"({"type": "pso", "type": "pso"})", "duplicate field `type` [algorithm]"},
        {Where::Genome, R"({"type": "Real"})", "unknown variant `Real`, expected one of `binary`, `integer`, `real`, `permutation`, `adaptive_real`, `network`, `gp` [genome.type]"},
        {Where::Genome, R"({"type": 2, "bounds": []})", "invalid type: integer `2`, expected variant identifier [genome.type]"},
        // Nested tags may be positions, up to the number of kinds.
        {Where::Algorithm, R"({"type": "islands", "islands": [{"type": 20}]})", "invalid value: integer `20`, expected variant index 0 <= i < 20 [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": [{"type": "nsga_2"}]})", "unknown variant `nsga_2`, expected one of `ga`, `neat`, `de`, `es`, `islands`, `cmaes`, `pso`, `open_es`, `local_search`, `first_order`, `bo`, `nelder_mead`, `mma`, `lbfgsb`, `continuation`, `nsga2`, `nsga3`, `spea2`, `moead`, `sms_emoa` [algorithm]"},
        {Where::Select, R"({"type": 9})", "invalid value: integer `9`, expected variant index 0 <= i < 9 [algorithm]"},
        {Where::Select, R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier [algorithm]"},
        {Where::Select, R"({"type": "Tournament", "size": 3})", "unknown variant `Tournament`, expected one of `tournament`, `rank`, `roulette`, `stochastic_universal_sampling`, `truncation`, `random`, `lexicographic_tournament`, `double_tournament`, `tarpeian` [algorithm]"},
        {Where::Crossover, R"({"type": "sbx"})", "unknown variant `sbx`, expected one of `uniform`, `point`, `none`, `simulated_binary`, `blend`, `arithmetic`, `order`, `partially_mapped`, `cycle`, `edge_recombination`, `subtree`, `one_point`, `differential_evolution` [algorithm]"},
        {Where::Crossover, R"({"type": 13})", "invalid value: integer `13`, expected variant index 0 <= i < 13 [algorithm]"},
        {Where::Crossover, R"({"type": "differential_evolution", "f": 0.5, "cr": 1, "repair": "clip"})", "unknown variant `clip`, expected `bounce` or `random` [algorithm]"},
        {Where::Mutate, R"({"type": "BitFlip"})", "unknown variant `BitFlip`, expected one of `bit_flip`, `uniform`, `gaussian`, `polynomial`, `swap`, `inversion`, `insertion`, `scramble`, `self_adaptive`, `subtree`, `point`, `hoist`, `shrink`, `constant`, `mutations` [algorithm]"},
        {Where::Mutate, R"({"type": 15})", "invalid value: integer `15`, expected variant index 0 <= i < 15 [algorithm]"},
        {Where::Scheme, R"({"type": "MuPlusLambda"})", "unknown variant `MuPlusLambda`, expected one of `generational`, `steady_state`, `mu_plus_lambda`, `mu_comma_lambda` [algorithm]"},
        {Where::Scheme, R"({"type": 4})", "invalid value: integer `4`, expected variant index 0 <= i < 4 [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": 1, "offspring": 2, "recombination": "mean"})", "unknown variant `mean`, expected `intermediate` or `dominant` [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": 1, "offspring": 2, "selection": "Plus"})", "unknown variant `Plus`, expected `comma` or `plus` [algorithm]"},
        {Where::Algorithm, R"({"type": "es", "parents": 1, "offspring": 2, "step_sizes": "two"})", "unknown variant `two`, expected `one` or `per_gene` [algorithm]"},
        {Where::Algorithm, R"({"type": "cmaes", "restarts": "always"})", "unknown variant `always`, expected one of `never`, `ipop`, `bipop`, `stop` [algorithm]"},
        {Where::Algorithm, R"({"type": "cmaes", "covariance": "sep"})", "unknown variant `sep`, expected `full` or `diagonal` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "population_size": 4, "optimizer": {"type": "rmsprop"}})", "unknown variant `rmsprop`, expected `adam` or `sgd` [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "population_size": 4, "optimizer": {"type": 2}})", "invalid value: integer `2`, expected variant index 0 <= i < 2 [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": {"type": "hoist"}, "acceptance": {"type": "greedy"}})", "unknown variant `greedy`, expected one of `improving`, `not_worse`, `annealing`, `tabu` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "rmsprop"}})", "unknown variant `rmsprop`, expected one of `gradient`, `momentum`, `nesterov`, `adam`, `adamw` [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": 5}})", "invalid value: integer `5`, expected variant index 0 <= i < 5 [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": {"type": "adam"}, "gradients": "numeric"})", "unknown variant `numeric`, expected one of `auto`, `supplied`, `forward`, `central` [algorithm]"},
        {Where::Algorithm, R"({"type": "mma", "method": "GCMMA"})", "unknown variant `GCMMA`, expected `mma` or `gcmma` [algorithm]"},
        {Where::Algorithm, R"({"type": "lbfgsb", "gradients": "Forward"})", "unknown variant `Forward`, expected one of `auto`, `supplied`, `forward`, `central` [algorithm]"},
        {Where::Algorithm, R"({"type": "continuation", "algorithm": {"type": "mma"}, "stages": 2, "keep": "all"})", "unknown variant `all`, expected `state` or `point` [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": [], "topology": "star"})", "unknown variant `star`, expected one of `ring`, `fully_connected`, `random`, `isolated` [algorithm]"},
        {Where::Algorithm, R"({"type": "islands", "islands": [], "topology": "fully-connected"})", "unknown variant `fully-connected`, expected one of `ring`, `fully_connected`, `random`, `isolated` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "decomposition": {"type": "weighted_sum"}})", "unknown variant `weighted_sum`, expected `tchebycheff` or `pbi` [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "activation": "Relu"})", "unknown variant `Relu`, expected one of `identity`, `tanh`, `sigmoid`, `relu`, `steep_sigmoid` [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "initial": "Unconnected"})", "unknown variant `Unconnected`, expected `fully_connected` or `unconnected` [algorithm]"},
        {Where::Algorithm, R"({"type": "neat", "sharing": "shared"})", "unknown variant `shared`, expected `normalized` or `raw` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "kernel": "matern"})", "unknown variant `matern`, expected `matern52` or `squared_exponential` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "output": "exp"})", "unknown variant `exp`, expected `standardize` or `log` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "fantasy": "liar_min"})", "unknown variant `liar_min`, expected one of `believer`, `liar-min`, `liar-mean`, `liar-max` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": 4}})", "invalid value: integer `4`, expected variant index 0 <= i < 4 [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "acquisition": {"type": "ei"}})", "unknown variant `ei`, expected one of `expected_improvement`, `log_expected_improvement`, `probability_of_improvement`, `upper_confidence_bound` [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "noise": {"type": "zero"}})", "unknown variant `zero`, expected `fixed` or `learned` [algorithm]"},
        {Where::Run, R"({"objectives": ["min"]})", "unknown variant `min`, expected `maximize` or `minimize` [objectives[0]]"},
        {Where::Op, R"({"Math": "add"})", "unknown variant `add`, expected one of `Add`, `Sub`, `Mul`, `Div`, `Aq`, `Neg`, `Inv`, `Square`, `Cube`, `Sin`, `Cos`, `Exp`, `Log`, `Sqrt`, `Tanh`, `Abs`, `ProtectedDiv`, `ProtectedLog`, `ProtectedSqrt`, `Variable` [genome]"},
        {Where::Op, R"({"Logic": "Xor"})", "unknown variant `Xor`, expected one of `And`, `Or`, `Nand`, `Nor`, `Not`, `If`, `Input` [genome]"},
        {Where::Op, R"({"Python": 1})", "unknown variant `Python`, expected one of `Math`, `Logic`, `User` [genome]"},
        {Where::Constants, R"([0, {"Gamma": [1, 2]}])", "unknown variant `Gamma`, expected one of `Uniform`, `Integers`, `Choice`, `Normal` [genome]"},
        {Where::Init, R"({"type": 3, "depths": [1, 2]})", "invalid value: integer `3`, expected variant index 0 <= i < 3 [genome]"},
        {Where::Init, R"({"type": "half", "depths": [1, 2]})", "unknown variant `half`, expected one of `full`, `grow`, `ramped_half_and_half` [genome]"},
        {Where::Algorithm, R"({"type": "nsga2", "population_size": 5, "variation": {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, "initial_genomes": [{"nodes": [{"Terminal": 0}]}]})", "unknown variant `Terminal`, expected `Primitive` or `Constant` [algorithm]"},
    };
    // The path tells the two sorts of tag apart: a fault in the outer one is at algorithm.type or
    // genome.type, and a fault in a nested one is at algorithm or genome alone. The list form
    // takes its tag from the first element, so an empty list is reported as a missing "type". A
    // tag given twice is refused even though both values agree.
    check(cases);
}

// A second value for a key is refused whatever the first one was. For "neighbors", null followed
// by 5 is still a duplicate, so having seen a key is kept apart from having a value for it; a
// reader that tested only for an unset value would let this pass. Like an unknown key, a duplicate
// is found on the way, so a run with two stop records is reported for that and not for its missing
// genome.
TEST(ConfigFaults, DuplicatesAndPositionalLengths) {
    // In the list form the tag isn't counted, so ["es", 5, 35] has length 2. Nothing may be left
    // off the end of a list, not even elements whose keys are optional; those are written as null.
    // The same 5 and 35 under their keys make a complete "es". The two "ga" rows stand on either
    // side of the right length, with 9 and 11 elements for a record of 10. A key added to a record
    // thus breaks the lists already written for it.
    const Case cases[] = {
        {Where::Run, R"({"stop": {}, "stop": {}})", "duplicate field `stop` [.]"},
        {Where::Algorithm, R"({"type": "es", "parents": 1, "parents": 1, "offspring": 2})", "duplicate field `parents` [algorithm]"},
        {Where::Algorithm, R"({"type": "moead", "neighbors": null, "neighbors": 5})", "duplicate field `neighbors` [algorithm]"},
        {Where::Select, R"({"type": "lexicographic_tournament", "size": 3, "bucket_ratio": null, "bucket_ratio": 0.5})", "duplicate field `bucket_ratio` [algorithm]"},
        {Where::Run, R"([["binary", 8], {"type": "cmaes"}, []])", "invalid length 3, expected struct Run with 4 elements [.]"},
        {Where::Run, R"({"stop": []})", "invalid length 0, expected struct Stop with 5 elements [stop]"},
        {Where::Algorithm, R"(["pso"])", "invalid length 0, expected struct variant Algorithm::Pso with 3 elements [algorithm]"},
        {Where::Algorithm, R"(["ga", 1, null, ["random"], ["none"], ["hoist"], null, null, null, null])", "invalid length 9, expected struct Ga with 10 elements [algorithm]"},
        {Where::Algorithm, R"(["ga", 1, null, ["random"], ["none"], ["hoist"], null, null, null, null, null, null])", "invalid length 11, expected 10 elements in sequence [algorithm]"},
        {Where::Algorithm, R"(["neat"])", "invalid length 0, expected struct Neat with 13 elements [algorithm]"},
        {Where::Algorithm, R"(["de", null, null, null, null, null, null])", "invalid length 6, expected struct De with 7 elements [algorithm]"},
        {Where::Algorithm, R"(["bo"])", "invalid length 0, expected struct Bo with 12 elements [algorithm]"},
        {Where::Algorithm, R"(["es", 5, 35])", "invalid length 2, expected struct variant Algorithm::Es with 9 elements [algorithm]"},
        {Where::Algorithm, R"(["islands", []])", "invalid length 1, expected struct variant Algorithm::Islands with 5 elements [algorithm]"},
        {Where::Algorithm, R"(["cmaes"])", "invalid length 0, expected struct variant Algorithm::Cmaes with 6 elements [algorithm]"},
        {Where::Algorithm, R"(["open_es", 4])", "invalid length 1, expected struct variant Algorithm::OpenEs with 8 elements [algorithm]"},
        {Where::Algorithm, R"(["local_search", null, {"type": "hoist"}])", "invalid length 2, expected struct variant Algorithm::LocalSearch with 5 elements [algorithm]"},
        {Where::Algorithm, R"(["first_order", ["adam", null, null, null, null]])", "invalid length 1, expected struct variant Algorithm::FirstOrder with 8 elements [algorithm]"},
        {Where::Algorithm, R"(["nelder_mead"])", "invalid length 0, expected struct variant Algorithm::NelderMead with 8 elements [algorithm]"},
        {Where::Algorithm, R"(["mma"])", "invalid length 0, expected struct variant Algorithm::Mma with 12 elements [algorithm]"},
        {Where::Algorithm, R"(["lbfgsb"])", "invalid length 0, expected struct variant Algorithm::Lbfgsb with 10 elements [algorithm]"},
        {Where::Algorithm, R"(["continuation", {"type": "mma"}, 2])", "invalid length 2, expected struct variant Algorithm::Continuation with 4 elements [algorithm]"},
        {Where::Algorithm, R"(["nsga2", 5, null, {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}])", "invalid length 3, expected struct variant Algorithm::Nsga2 with 4 elements [algorithm]"},
        {Where::Algorithm, R"(["nsga3", []])", "invalid length 1, expected struct variant Algorithm::Nsga3 with 4 elements [algorithm]"},
        {Where::Algorithm, R"(["spea2", 100])", "invalid length 1, expected struct variant Algorithm::Spea2 with 3 elements [algorithm]"},
        {Where::Algorithm, R"(["spea2", 100, null, {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, 1])", "invalid length 4, expected 3 elements in sequence [algorithm]"},
        {Where::Algorithm, R"(["moead", []])", "invalid length 1, expected struct variant Algorithm::Moead with 7 elements [algorithm]"},
        {Where::Algorithm, R"(["sms_emoa", 20, null, null])", "invalid length 3, expected struct variant Algorithm::SmsEmoa with 4 elements [algorithm]"},
        {Where::Algorithm, R"(["sms_emoa", 20, null, null, {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip"}}, 5])", "invalid length 5, expected 4 elements in sequence [algorithm]"},
        {Where::Select, R"(["lexicographic_tournament", 7])", "invalid length 1, expected struct variant Select::LexicographicTournament with 2 elements [algorithm]"},
        {Where::Select, R"(["tournament", 3, 4])", "invalid length 2, expected 1 element in sequence [algorithm]"},
        {Where::Crossover, R"(["differential_evolution", 0.5, 0.9])", "invalid length 2, expected struct variant Crossover::DifferentialEvolution with 3 elements [algorithm]"},
        {Where::Mutate, R"(["bit_flip"])", "invalid length 0, expected struct variant Mutate::BitFlip with 2 elements [algorithm]"},
        {Where::Mutate, R"(["gaussian", 0.1])", "invalid length 1, expected struct variant Mutate::Gaussian with 3 elements [algorithm]"},
        {Where::Scheme, R"(["mu_comma_lambda"])", "invalid length 0, expected struct variant Scheme::MuCommaLambda with 1 element [algorithm]"},
        {Where::Variation, R"([{"type": "uniform"}, {"type": "hoist"}, null, null])", "invalid length 4, expected struct Variation with 5 elements [algorithm]"},
        {Where::Variation, R"([{"type": "uniform"}, {"type": "hoist"}, null, null, null, null])", "invalid length 6, expected 5 elements in sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "open_es", "population_size": 4, "optimizer": ["sgd", 0.1]})", "invalid length 1, expected struct variant Optimizer::Sgd with 2 elements [algorithm]"},
        {Where::Algorithm, R"({"type": "first_order", "step": ["adam", 0.001]})", "invalid length 1, expected struct variant FirstOrderStep::Adam with 4 elements [algorithm]"},
        {Where::Algorithm, R"({"type": "local_search", "neighbor": ["hoist"], "acceptance": ["improving", 1]})", "invalid length 1, expected 0 elements in sequence [algorithm]"},
        {Where::Algorithm, R"({"type": "bo", "noise": ["fixed"]})", "invalid length 0, expected struct variant NoiseConfig::Fixed with 1 element [algorithm]"},
        {Where::Genome, R"(["binary"])", "invalid length 0, expected struct variant Genome::Binary with 1 element [genome]"},
        {Where::Genome, R"(["binary", 64, 1])", "invalid length 2, expected 1 element in sequence [genome]"},
        {Where::Genome, R"(["real", [], 5])", "invalid length 2, expected 1 element in sequence [genome]"},
        {Where::Genome, R"(["adaptive_real", []])", "invalid length 1, expected struct variant Genome::AdaptiveReal with 2 elements [genome]"},
        {Where::Genome, R"(["network", 4])", "invalid length 1, expected struct variant Genome::Network with 2 elements [genome]"},
        {Where::Genome, R"(["gp", [["f64"], [], [[0, {"Choice": [1]}]], 0], 1, 2])", "invalid length 3, expected struct Gp with 4 elements [genome]"},
        // the set is built as soon as it has been read, before the keys that follow it
        {Where::Genome, R"(["gp", [[], [], [], 0], 1, 2])", "invalid setting `primitives`: a set needs 1 to 2^16 types, got 0 [genome]"},
        {Where::Init, R"(["grow"])", "invalid length 0, expected struct variant Init::Grow with 1 element [genome]"},
        {Where::Constants, R"([0, {"Uniform": [0]}])", "invalid length 1, expected struct variant Raw::Uniform with 2 elements [genome]"},
    };
    // A list that is too short names the record it was meant for, such as "struct Ga with 10
    // elements", while one that is too long says only how many elements were expected. Both "gp"
    // lists have three elements out of four. The first holds a valid set, so its length is the
    // fault. The second has a set with no types, and that refusal comes first, before the end of
    // the list is reached.
    check(cases);
}

// Syntax faults keep the full path to them, also inside a choice read as a whole.
TEST(ConfigFaults, SyntaxFaultsKeepTheirFullPath) {
    // A syntax fault wins over a fault of meaning that stands earlier in the same choice. In the
    // "islands" row {"type": "es"} lacks its parents, but the trailing comma after it is what gets
    // reported. In the path algorithm[1][1] the tag is element 0, so the first index is the list
    // of islands and the second is its broken element [1, ]. The path ends at that list and
    // doesn't count the place inside it.
    const Case cases[] = {
        {Where::Run, "", "EOF while parsing a value [.]"},
        {Where::Variation, R"({"crossover": {"type": "simulated_binary", "eta": x}})", "expected value [algorithm.variation.crossover.eta]"},
        {Where::Algorithm, R"(["islands", [{"type": "es"}, [1, ]]])", "trailing comma [algorithm[1][1]]"},
        {Where::Genome, R"({"type": "real", "bounds": [[0, 1]})", "expected `,` or `]` [genome.bounds]"},
    };
    // In the genome row the inner [0, 1] is closed and the list around it isn't, so the brace
    // stands where a comma or a bracket is expected and the path ends at bounds. For the variation
    // the path goes down to eta, three keys below the algorithm, where a fault of meaning would
    // stop at algorithm. The empty text ends before any key, which leaves the path at ".".
    check(cases);
}

// read_configuration returns the run as a record together with the text as a JSON value. Its error
// is a finished string for the user, made of the key path, the message and the position, whereas
// read_run returns an error with the message and the path as separate parts. The checks below
// cover a refusal, an accepted text and what may follow it.
TEST(ConfigFaults, BothReadingsOfARunText) {
    // Everything here is valid except that "es" has no offspring. The same text can then serve for
    // the refusal and, after one replacement, for the accepted run.
    const std::string text =
        R"({"genome": ["binary", 8], "algorithm": {"type": "es", "parents": 5}, "objectives": ["minimize"], "stop": {"generations": 10}})";
    // The first reading's fault carries its key path, and the position of the choice's end.
    auto refused = read_configuration(text);
    ASSERT_FALSE(refused.has_value());
    // The text up to the algorithm's value is 39 characters long and the value {"type": "es",
    // "parents": 5} is 28, so its closing brace is in column 67. A missing key can only be noticed
    // there, not where the key would have stood.
    EXPECT_EQ(refused.error(), "invalid setting `algorithm`: missing field `offspring` at line 1 column 67");
    // No character has been read of an empty text, so the column is 0, while the first character
    // of a line has column 1.
    EXPECT_EQ(read_configuration("").error(), "invalid setting `.`: EOF while parsing a value at line 1 column 0");
    // The missing key is noticed at the closing brace, which is the first character of the second
    // line. This shows that a line break raises the line and restarts the column.
    EXPECT_EQ(read_configuration("{\n}").error(), "invalid setting `.`: missing field `genome` at line 2 column 1");

    std::string good = text;
    // The 13 characters replaced are "parents": 5 and the brace after it, so the new text has to
    // bring the brace back. Including the brace ties the match to the end of the algorithm's
    // object.
    good.replace(good.find(R"("parents": 5})"), 13, R"("parents": 5, "offspring": 35})");
    // Blanks, line breaks and tabs after the record aren't trailing characters, so a file that
    // ends in a newline is accepted.
    auto read = read_configuration(good + " \n\t");
    ASSERT_TRUE(read.has_value()) << read.error();
    // Compares the whole algorithm and not just the two numbers, which also checks that the seven
    // keys left out have the values the struct starts with.
    EXPECT_TRUE(read->run.algorithm == Algorithm(algorithm::Es{.parents = 5, .offspring = 35}));
    ASSERT_EQ(read->value.kind(), json::Value::Kind::Object);
    // The value keeps what was written. The genome is still a list, no defaults have been filled
    // in, and the keys stand in their order in the text. Only the blanks between the tokens are
    // gone, so this string can be compared directly.
    EXPECT_EQ(json::write(read->value),
              R"({"genome":["binary",8],"algorithm":{"type":"es","parents":5,"offspring":35},"objectives":["minimize"],"stop":{"generations":10}})");

    // Text after the record passes the first reading and is caught by the second, with its
    // own message alone.
    EXPECT_TRUE(read_run(good + " {}").has_value());
    // The blank after the record is in column size + 1 and the brace in size + 2. The position is
    // that of the first character that doesn't belong, not of the record's end.
    EXPECT_EQ(read_configuration(good + " {}").error(),
              "trailing characters at line 1 column " + std::to_string(good.size() + 2));
    // The column starts again after the line break, so the length of the record doesn't matter
    // here.
    EXPECT_EQ(read_configuration(good + "\nx").error(), "trailing characters at line 2 column 1");
}

// A "gp" genome's set is built while the genome is read: its refusals carry the genome's
// key path and the position where the genome object ends, like every fault inside it.
TEST(ConfigFaults, GpSetRefusalsInsideARun) {
    // A deviation of 0 is refused, as it has to be positive. The set has no primitives either, so
    // the constants are the only thing a tree could be made of. The test uses both facts in turn,
    // first with the bad generator, then with no constants, and finally with a valid generator.
    const std::string genome =
        R"({"type": "gp", "primitives": {"types": ["r"], "primitives": [], "constants": [[0, {"Normal": [0, 0]}]], )"
        R"("root": 0}, "max_depth": 3, "max_size": 9, "init": {"type": "grow", "depths": [1, 2]}})";
    const std::string text = R"({"genome": )" + genome + R"(, "algorithm": {"type": "cmaes"}, "objectives": ["minimize"], "stop": {"generations": 10}})";
    // Columns count from 1, so the genome's closing brace, which is the last character of the
    // opening and the genome together, has their joint length as its column.
    const std::string end_of_genome = std::to_string(std::string(R"({"genome": )").size() + genome.size());
    // Two settings are named. The outer one is the key path within the run and the inner one is
    // the part of the set that was refused. The position is the end of the genome although the
    // fault is well inside it, so it tells which genome is meant but not where to look in it.
    EXPECT_EQ(read_configuration(text).error(),
              "invalid setting `genome`: invalid setting `constants`: the mean must be finite and the deviation "
              "positive and finite, got 0 and 0 at line 1 column " + end_of_genome);
    // Without the bad generator nothing stops the reading of the set's parts, and the check of the
    // whole set is reached. The type "r" then has no constants, no terminal and no function that
    // returns it, so no tree can be built.
    std::string no_tree = text;
    // The list taken out has 25 characters and the empty one has 2. The text is 23 shorter before
    // the end of the genome, which is the 23 subtracted from the column below.
    no_tree.replace(no_tree.find(R"([[0, {"Normal": [0, 0]}]])"), 25, "[]");
    EXPECT_EQ(read_configuration(no_tree).error(),
              "invalid setting `genome`: invalid setting `primitives`: no tree can be made of the types [\"r\"]: each "
              "needs a terminal, constants, or a function whose arguments can be made at line 1 column " +
                  std::to_string(std::string(R"({"genome": )").size() + genome.size() - 23));
    // and the record holds the built set
    std::string good = text;
    // Only the deviation changes, from 0 to 1. That is enough for the set to be built, since
    // constants of type "r" can serve as the leaves of a tree even though there are no primitives.
    good.replace(good.find("[0, 0]"), 6, "[0, 1]");
    const auto run = read_run(good);
    ASSERT_TRUE(run.has_value()) << run.error().text();
    // std::get throws if the genome is of another kind, and the test then fails. The reference
    // points into run, which has to outlive it.
    const auto& gp = std::get<Gp>(run->genome);
    EXPECT_EQ(gp.primitives.types(), std::vector<std::string>{"r"});
    // Type 0 is "r", the only type of the set. A table for it shows that the Normal generator has
    // reached the built set, which the list of type names alone can't show.
    EXPECT_EQ(gp.primitives.tables().constants_of(gp::Type{0}) != nullptr, true);
}

// The settings a running algorithm is given, read from a text of their own: the outer tag
// is a name only, and nothing may follow the value.
TEST(ConfigFaults, SettingsFromATextOfTheirOwn) {
    // Works like fault above but uses the error's text, which includes the line and column when
    // there is a position. It takes any result because from_text returns a different type for each
    // kind of settings.
    auto describe = [](const auto& read) {
        return read ? std::string("ok") : read.error().text() + " [" + read.error().path.text() + "]";
    };
    EXPECT_EQ(describe(from_text<Select>(R"({"type": "tournament", "size": 3})")), "ok");
    // Position 0 is the tournament, and the size given suits it, so the tag's form is the only
    // fault. In a run the same object would be accepted, because there the selection is nested
    // inside the algorithm. The number is the tenth character, hence column 10.
    EXPECT_EQ(describe(from_text<Select>(R"({"type": 0, "size": 3})")),
              "invalid type: integer `0`, expected variant identifier at line 1 column 10 [type]");
    // The selection inside "tarpeian" is nested here too, so its tag may be a position. Only the
    // outermost tag has to be a name.
    EXPECT_EQ(describe(from_text<Select>(R"({"type": "tarpeian", "select": {"type": 0, "size": 3}, "rate": 0.3})")), "ok");
    // Position 1 is "point" and "points" is its key, so again nothing but the number as a tag is
    // wrong.
    EXPECT_EQ(describe(from_text<Crossover>(R"({"type": 1, "points": 2})")),
              "invalid type: integer `1`, expected variant identifier at line 1 column 10 [type]");
    // Position 11 is "hoist", counted from 0, and it is accepted inside the list of mutations. The
    // check after this one gives the same number at the top, where it is refused.
    EXPECT_EQ(describe(from_text<Mutate>(R"({"type": "mutations", "mutations": [[1, {"type": 11}]]})")), "ok");
    // The column is 11 and not 10 because the position is that of the number's last digit.
    EXPECT_EQ(describe(from_text<Mutate>(R"({"type": 11})")),
              "invalid type: integer `11`, expected variant identifier at line 1 column 11 [type]");
    // The first object has 17 characters, so after a blank the second one starts in column 19. A
    // second value is refused even though it would be valid by itself, and the path is "." because
    // no key is open any more.
    EXPECT_EQ(describe(from_text<Mutate>(R"({"type": "hoist"} {"type": "shrink"})")), "trailing characters at line 1 column 19 [.]");
    // Blanks at the end are skipped before the check for trailing characters, as in a run's text.
    EXPECT_EQ(describe(from_text<Mutate>(R"({"type": "hoist"}  )")), "ok");
    // An untagged choice gives its one message with no position, unlike the tagged acquisition
    // further down, which reports column 4 for the same null.
    EXPECT_EQ(describe(from_text<DeStrategy>("null")), "data did not match any variant of untagged enum DeStrategy [.]");
    // The string "best1" is a valid strategy of 7 characters, so the choice itself succeeds and
    // the fault is the extra 1 in column 9. An untagged choice is thus held to the same rule about
    // trailing text as a tagged one.
    EXPECT_EQ(describe(from_text<DeStrategy>(R"("best1" 1)")), "trailing characters at line 1 column 9 [.]");
    // Two numbers in a list are one of the forms a DeControl may have. With keys, a lone "f" is
    // refused in the table of wrong kinds.
    EXPECT_EQ(describe(from_text<DeControl>("[0.5, 0.9]")), "ok");
    // Position 3 is "upper_confidence_bound", which does have a "beta", so the number in place of
    // a name is the only reason for the refusal.
    EXPECT_EQ(describe(from_text<Acquisition>(R"({"type": 3, "beta": 2})")),
              "invalid type: integer `3`, expected variant identifier at line 1 column 10 [type]");
    // The column is that of the last letter of null. The message names the choice because there
    // was no object or list to take a tag from.
    EXPECT_EQ(describe(from_text<Acquisition>("null")),
              "invalid type: null, expected internally tagged enum Acquisition at line 1 column 4 [.]");
    EXPECT_EQ(describe(from_text<NoiseConfig>(R"({"type": "learned", "min": 1e-6})")), "ok");
    // The genome has 31 characters and a blank follows, so the list after it begins in column 33.
    EXPECT_EQ(describe(from_text<Genome>(R"({"type": "binary", "length": 4} [])")), "trailing characters at line 1 column 33 [.]");

    // The list form at both levels. The outer tag is a name, as it has to be, and the inner list
    // [0, 3] gives its tag by position, which makes it a tournament of size 3. The last element is
    // the rate.
    auto select = from_text<Select>(R"(["tarpeian", [0, 3], 0.3])");
    ASSERT_TRUE(select.has_value());
    // Comparing the whole value checks the nested selection as well as the rate, so the elements
    // must have gone to the right fields and the position 0 to the right kind.
    EXPECT_TRUE(*select == Select(select::Tarpeian{Select(select::Tournament{3}), 0.3}));
}

}  // namespace
}  // namespace quorlane::config
