/*
 * Describes how each algorithm's settings map to JSON, then reads and writes the choice among
 * them. Each json_schema overload pairs keys with member pointers, so one description covers both
 * directions. Overloads are picked by the type_t argument and stand in the namespace where their
 * settings type is named. At the end, algorithm_description gathers the kinds' tags under
 * "Algorithm", and read_part and write_part both work through it. The schemas set out keys and
 * members, and contain no checks between fields.
 */
#include "config/algorithm.hpp"

#include "config/algorithm_kinds.hpp"
#include "config/reading.hpp"

// The records of the twenty kinds are described here, where the choice is read and written;
// the families they hold (operators, variation, trees, optimisers, nested algorithms) are
// read in their own translation units.

namespace quorlane::config {

using json::field;
using json::record;
using json::type_t;
using json::usize;
using json::variant_record;

// The quoted key is what settings files contain, and the pointer is where the value goes. Renaming
// a member leaves the JSON alone, but changing a key changes which files can be read. Counts such
// as population_size are passed with `usize`; seed is not.
constexpr auto json_schema(type_t<Ga>) {
    return record<Ga>(kind_name<Ga>(), field("population_size", &Ga::population_size, usize), field("seed", &Ga::seed),
                      field("select", &Ga::select), field("crossover", &Ga::crossover), field("mutate", &Ga::mutate),
                      field("crossover_rate", &Ga::crossover_rate), field("mutation_rate", &Ga::mutation_rate),
                      field("scheme", &Ga::scheme), field("parallel_breeding", &Ga::parallel_breeding),
                      field("initial_genomes", &Ga::initial_genomes));
}

// Here `selection` is a count passed with `usize`, while the field of the same name in Es is read
// by its member's own type.
constexpr auto json_schema(type_t<Neat>) {
    return record<Neat>(kind_name<Neat>(), field("population_size", &Neat::population_size, usize),
                        field("compatibility", &Neat::compatibility), field("weight_mutation", &Neat::weight_mutation),
                        field("weight_deviations", &Neat::weight_deviations),
                        field("structural_mutation", &Neat::structural_mutation),
                        field("reproduction", &Neat::reproduction), field("selection", &Neat::selection, usize),
                        field("stagnation", &Neat::stagnation), field("activation", &Neat::activation),
                        field("feed_forward", &Neat::feed_forward), field("initial", &Neat::initial),
                        field("sharing", &Neat::sharing), field("seed", &Neat::seed));
}

// The fields l_shade, strategy and control are independent keys; how they combine is not expressed
// in this schema.
constexpr auto json_schema(type_t<De>) {
    return record<De>(kind_name<De>(), field("population_size", &De::population_size, usize), field("seed", &De::seed),
                      field("l_shade", &De::l_shade), field("strategy", &De::strategy), field("control", &De::control),
                      field("restarts", &De::restarts), field("parallel_breeding", &De::parallel_breeding));
}

// Five of these fields are counts and carry `usize`: initial_points, raw_samples,
// acquisition_starts, hyperparameter_starts and batch. A new count should follow them, as the
// marker is given per field.
constexpr auto json_schema(type_t<Bo>) {
    return record<Bo>(kind_name<Bo>(), field("initial_points", &Bo::initial_points, usize),
                      field("initial_genomes", &Bo::initial_genomes), field("acquisition", &Bo::acquisition),
                      field("kernel", &Bo::kernel), field("noise", &Bo::noise), field("output", &Bo::output),
                      field("raw_samples", &Bo::raw_samples, usize),
                      field("acquisition_starts", &Bo::acquisition_starts, usize),
                      field("hyperparameter_starts", &Bo::hyperparameter_starts, usize),
                      field("batch", &Bo::batch, usize), field("fantasy", &Bo::fantasy), field("seed", &Bo::seed));
}

namespace algorithm {

// Compares the same five fields as the schema for Islands below. A field added to the type must be
// added in both places, or two settings that differ in it would still compare equal.
bool operator==(const Islands& a, const Islands& b) {
    return a.islands == b.islands && a.topology == b.topology && a.interval == b.interval &&
           a.migrants == b.migrants && a.seed == b.seed;
}
// Covers the four fields in the schema for Continuation, with the inner algorithm compared by its
// member's own operator. A new field has to be added here by hand.
bool operator==(const Continuation& a, const Continuation& b) {
    return a.algorithm == b.algorithm && a.stages == b.stages && a.generations == b.generations && a.keep == b.keep;
}

// From this schema on, variant_record also receives the name "Algorithm", the same name that
// algorithm_description uses for the whole choice; the four schemas above use plain `record`.
constexpr auto json_schema(type_t<Es>) {
    return variant_record<Es>("Algorithm", kind_name<Es>(), field("parents", &Es::parents, usize),
                              field("offspring", &Es::offspring, usize), field("recombination", &Es::recombination),
                              field("rho", &Es::rho, usize), field("selection", &Es::selection),
                              field("step_sizes", &Es::step_sizes), field("initial_step", &Es::initial_step),
                              field("parallel_breeding", &Es::parallel_breeding), field("seed", &Es::seed));
}

// Despite its plural name, `islands` carries no `usize` and is read by its member's type, as is
// `interval`. Of the five fields, `migrants` is the one marked as a count.
constexpr auto json_schema(type_t<Islands>) {
    return variant_record<Islands>("Algorithm", kind_name<Islands>(), field("islands", &Islands::islands),
                                   field("topology", &Islands::topology), field("interval", &Islands::interval),
                                   field("migrants", &Islands::migrants, usize), field("seed", &Islands::seed));
}

// Both initial_step and min_step are read as separate values, with no comparison between them at
// this level.
constexpr auto json_schema(type_t<Cmaes>) {
    return variant_record<Cmaes>("Algorithm", kind_name<Cmaes>(), field("population_size", &Cmaes::population_size, usize),
                                 field("seed", &Cmaes::seed), field("restarts", &Cmaes::restarts),
                                 field("initial_step", &Cmaes::initial_step), field("covariance", &Cmaes::covariance),
                                 field("min_step", &Cmaes::min_step));
}

// `ring` is marked as a count like the population size, and the schema does not relate the two.
constexpr auto json_schema(type_t<Pso>) {
    return variant_record<Pso>("Algorithm", kind_name<Pso>(), field("population_size", &Pso::population_size, usize),
                               field("seed", &Pso::seed), field("ring", &Pso::ring, usize));
}

// Unlike Ga, which takes initial_genomes, this kind has a field named initial_mean.
constexpr auto json_schema(type_t<OpenEs>) {
    return variant_record<OpenEs>("Algorithm", kind_name<OpenEs>(), field("population_size", &OpenEs::population_size, usize),
                                  field("sigma", &OpenEs::sigma), field("optimizer", &OpenEs::optimizer),
                                  field("weight_decay", &OpenEs::weight_decay),
                                  field("evaluate_mean", &OpenEs::evaluate_mean),
                                  field("initial_mean", &OpenEs::initial_mean),
                                  field("parallel_breeding", &OpenEs::parallel_breeding), field("seed", &OpenEs::seed));
}

// Two keys differ by one letter: `neighbor` is read by its member's own type, while `neighbors` is
// a count with `usize`. Swapping their pointers or markers would be easy to miss.
constexpr auto json_schema(type_t<LocalSearch>) {
    return variant_record<LocalSearch>("Algorithm", kind_name<LocalSearch>(), field("seed", &LocalSearch::seed),
                                       field("neighbor", &LocalSearch::neighbor),
                                       field("neighbors", &LocalSearch::neighbors, usize),
                                       field("acceptance", &LocalSearch::acceptance),
                                       field("restart", &LocalSearch::restart));
}

// The key is the singular initial_genome, as in NelderMead, Mma and Lbfgsb; Ga, Bo and Nsga2 use
// the plural initial_genomes. The two are different keys and must not be interchanged.
constexpr auto json_schema(type_t<FirstOrder>) {
    return variant_record<FirstOrder>("Algorithm", kind_name<FirstOrder>(), field("step", &FirstOrder::step),
                                      field("gradients", &FirstOrder::gradients),
                                      field("difference_step", &FirstOrder::difference_step),
                                      field("gradient_tolerance", &FirstOrder::gradient_tolerance),
                                      field("step_tolerance", &FirstOrder::step_tolerance),
                                      field("restarts", &FirstOrder::restarts),
                                      field("initial_genome", &FirstOrder::initial_genome),
                                      field("seed", &FirstOrder::seed));
}

// The keys initial_step and initial_step_absolute fill two separate members, and any rule for
// combining them lies outside the schema.
constexpr auto json_schema(type_t<NelderMead>) {
    return variant_record<NelderMead>("Algorithm", kind_name<NelderMead>(), field("coefficients", &NelderMead::coefficients),
                                      field("initial_step", &NelderMead::initial_step),
                                      field("initial_step_absolute", &NelderMead::initial_step_absolute),
                                      field("tolerance", &NelderMead::tolerance),
                                      field("restarts", &NelderMead::restarts),
                                      field("speculative", &NelderMead::speculative),
                                      field("initial_genome", &NelderMead::initial_genome),
                                      field("seed", &NelderMead::seed));
}

// This kind has `restoration` where the neighbouring FirstOrder, NelderMead and Lbfgsb schemas
// have `restarts`; the similar names are separate settings.
constexpr auto json_schema(type_t<Mma>) {
    return variant_record<Mma>("Algorithm", kind_name<Mma>(), field("method", &Mma::method),
                               field("asymptote_initial", &Mma::asymptote_initial),
                               field("asymptote_decrease", &Mma::asymptote_decrease),
                               field("asymptote_increase", &Mma::asymptote_increase),
                               field("move_limit", &Mma::move_limit), field("constraint_cost", &Mma::constraint_cost),
                               field("kkt_tolerance", &Mma::kkt_tolerance),
                               field("step_tolerance", &Mma::step_tolerance), field("restoration", &Mma::restoration),
                               field("parallel_sums", &Mma::parallel_sums),
                               field("initial_genome", &Mma::initial_genome), field("seed", &Mma::seed));
}

// Shares the gradients, difference_step and gradient_tolerance keys with FirstOrder, but has
// function_tolerance in place of step_tolerance. `memory` and max_line_search are the counts.
constexpr auto json_schema(type_t<Lbfgsb>) {
    return variant_record<Lbfgsb>("Algorithm", kind_name<Lbfgsb>(), field("memory", &Lbfgsb::memory, usize),
                                  field("gradients", &Lbfgsb::gradients),
                                  field("difference_step", &Lbfgsb::difference_step),
                                  field("gradient_tolerance", &Lbfgsb::gradient_tolerance),
                                  field("function_tolerance", &Lbfgsb::function_tolerance),
                                  field("max_line_search", &Lbfgsb::max_line_search, usize),
                                  field("restarts", &Lbfgsb::restarts), field("keep_pairs", &Lbfgsb::keep_pairs),
                                  field("initial_genome", &Lbfgsb::initial_genome), field("seed", &Lbfgsb::seed));
}

// `algorithm` holds the settings of the inner algorithm, so a choice can be nested in another.
// This is the one kind here with no seed field of its own.
constexpr auto json_schema(type_t<Continuation>) {
    return variant_record<Continuation>("Algorithm", kind_name<Continuation>(), field("algorithm", &Continuation::algorithm),
                                        field("stages", &Continuation::stages, usize),
                                        field("generations", &Continuation::generations),
                                        field("keep", &Continuation::keep));
}

// Operators sit together under `variation`, where Ga lists select, crossover and mutate as
// separate keys. Among the five kinds with a `variation` field, this is the one that also takes
// initial_genomes.
constexpr auto json_schema(type_t<Nsga2>) {
    return variant_record<Nsga2>("Algorithm", kind_name<Nsga2>(), field("population_size", &Nsga2::population_size, usize),
                                 field("seed", &Nsga2::seed), field("variation", &Nsga2::variation),
                                 field("initial_genomes", &Nsga2::initial_genomes));
}

// The directions and the population size are separate fields, and their agreement is not tested
// while describing them.
constexpr auto json_schema(type_t<Nsga3>) {
    return variant_record<Nsga3>("Algorithm", kind_name<Nsga3>(), field("reference_directions", &Nsga3::reference_directions),
                                 field("population_size", &Nsga3::population_size, usize), field("seed", &Nsga3::seed),
                                 field("variation", &Nsga3::variation));
}

constexpr auto json_schema(type_t<Spea2>) {
    return variant_record<Spea2>("Algorithm", kind_name<Spea2>(), field("population_size", &Spea2::population_size, usize),
                                 field("seed", &Spea2::seed), field("variation", &Spea2::variation));
}

// There is no population_size key, unlike the other kinds that have `variation`; the schema offers
// `weights` instead. `neighbors` and max_replacements are counts, and neighbor_mating is read by
// its member's own type.
constexpr auto json_schema(type_t<Moead>) {
    return variant_record<Moead>("Algorithm", kind_name<Moead>(), field("weights", &Moead::weights),
                                 field("neighbors", &Moead::neighbors, usize),
                                 field("neighbor_mating", &Moead::neighbor_mating),
                                 field("max_replacements", &Moead::max_replacements, usize),
                                 field("decomposition", &Moead::decomposition), field("seed", &Moead::seed),
                                 field("variation", &Moead::variation));
}

// `offspring` is a count of its own beside population_size, and neither is bounded in this schema.
constexpr auto json_schema(type_t<SmsEmoa>) {
    return variant_record<SmsEmoa>("Algorithm", kind_name<SmsEmoa>(), field("population_size", &SmsEmoa::population_size, usize),
                                   field("offspring", &SmsEmoa::offspring, usize), field("seed", &SmsEmoa::seed),
                                   field("variation", &SmsEmoa::variation));
}

}  // namespace algorithm

namespace {
// Built at compile time and sized by the list of kinds, so the tags from algorithm_tags() must fit
// that size. A new kind needs its entry in that list as well as a json_schema overload.
constexpr json::Tagged<Algorithm, algorithm_kinds.size()> algorithm_description{"Algorithm", algorithm_tags()};
}  // namespace

// Reading and writing use the same description, so a tag that is written is one the reader knows.
// The status of the read is returned to the caller, who must test it before relying on `out`.
json::ReadStatus read_part(json::Source& source, Algorithm& out) { return json::read_as(source, out, algorithm_description); }
void write_part(json::Writer& writer, const Algorithm& value) { json::write_as(writer, value, algorithm_description); }

}  // namespace quorlane::config
