/*
 * Builds the exact type-name text of a saved algorithm from constant tables, and lists the
 * combinations of algorithm, genome kind and objective count that are saved. Two tables, indexed
 * by enumerator value, hold the spelled parts; a third holds the ranges each family is saved for.
 * saved_type_name writes the prefix, lets append_type add the algorithm's path and its arguments,
 * then closes the outer bracket; append_type calls itself when an argument is another algorithm.
 * saved_types walks only the third table and composes no names. The tables are constant, so calls
 * share no mutable state and may come in any order.
 */
#include "checkpoint/saved_type_name.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "internal_failure.hpp"

namespace quorlane::checkpoint {
namespace {
namespace naming {

// A name is this, the saved algorithm type, then a closing '>'.
constexpr std::string_view saved_name_prefix = "_quorlane::checkpoint::Saved<'_, ";

// What the template arguments of a saved algorithm type are, in their order.
enum class SavedArgument : std::uint8_t { Genome, Select, Crossover, Mutation, Objectives, Inner };

// A genome kind's path and the paths of the operators its runs breed with. The operator
// paths are spelled as the files have them, in two namespaces.
struct GenomeParts {
    // Read only by the order check below; parts_of finds a row by its position, not by this field.
    GenomeKind kind;
    std::string_view path;
    std::string_view crossover;
    std::string_view mutation;
};

// Every string here goes into names character for character, so the leading underscore that some
// paths have and others lack matters: Integer pairs `_quorlane::operators::ListCrossover` with
// `quorlane::operator::mutate::UniformMutation`.
constexpr std::array saved_genome_parts{
    GenomeParts{GenomeKind::Real, "quorlane::genome::real::Real", "_quorlane::operators::RealCrossover",
                "_quorlane::operators::RealMutation"},
    GenomeParts{GenomeKind::Integer, "quorlane::genome::integer::Integer", "_quorlane::operators::ListCrossover",
                "quorlane::operator::mutate::UniformMutation"},
    GenomeParts{GenomeKind::Binary, "quorlane::genome::binary::Binary", "_quorlane::operators::ListCrossover",
                "quorlane::operator::mutate::BitFlip"},
    GenomeParts{GenomeKind::Permutation, "quorlane::genome::permutation::Permutation",
                "_quorlane::operators::OrderCrossovers", "_quorlane::operators::OrderMutation"},
    GenomeParts{GenomeKind::AdaptiveReal, "quorlane::genome::adaptive::AdaptiveReal",
                "_quorlane::operators::ListCrossover", "quorlane::operator::mutate::SelfAdaptiveMutation"},
    GenomeParts{GenomeKind::Tree, "quorlane::gp::representation::Gp<_quorlane::trees::Op>",
                "_quorlane::trees::TreeCrossover", "_quorlane::trees::TreeMutate"},
    // NEAT's names carry no genome.
    GenomeParts{GenomeKind::Network, "", "", ""},
};

// The parent selection of the genetic algorithm's names.
constexpr std::string_view saved_select_path = "_quorlane::operators::AnySelect";

using A = SavedArgument;

// A saved algorithm type: its path, its template arguments, and the parts that differ
// from its genome kind's.
struct AlgorithmParts {
    SavedAlgorithm algorithm;
    std::string_view path;
    // Borrowed from the constant arrays below. Their order is the order the arguments are printed
    // in, so reordering one changes the names of every family that uses it.
    std::span<const SavedArgument> arguments;
    // The genome kind the family was first saved for: its names have no genome argument
    // (a Bayesian optimisation of reals is `Bo`, of integers `Bo<...Integer>`).
    std::optional<GenomeKind> unnamed_genome = std::nullopt;
    // A crossover of the family's own, in place of its genome kind's.
    std::string_view crossover = {};
    // The algorithm an `Inner` argument names, on the same genome kind.
    SavedAlgorithm inner = SavedAlgorithm::Ga;
};

// With no arguments append_type opens no bracket, so such a family is its bare path, for example
// `quorlane::algorithm::de::De`, whatever genome kind is passed.
constexpr std::span<const SavedArgument> none{};
constexpr SavedArgument genome_only[] = {A::Genome};
constexpr SavedArgument breeding[] = {A::Genome, A::Select, A::Crossover, A::Mutation};
constexpr SavedArgument neighbour[] = {A::Genome, A::Mutation};
// Has no selection argument, unlike `breeding`, and ends with the objective count as a decimal
// number.
constexpr SavedArgument front[] = {A::Genome, A::Crossover, A::Mutation, A::Objectives};
constexpr SavedArgument wrapper[] = {A::Inner};

// These three paths are each used by more than one row; the rows then differ in their inner
// algorithm or, for Moead, in the crossover.
constexpr std::string_view islands_path = "quorlane::algorithm::islands::Islands";
constexpr std::string_view continuation_path = "quorlane::algorithm::continuation::Continuation";
constexpr std::string_view moead_path = "quorlane::multi::moead::Moead";

// One row per SavedAlgorithm, in its order.
constexpr std::array saved_algorithm_parts{
    AlgorithmParts{SavedAlgorithm::Ga, "quorlane::algorithm::ga::Ga", breeding},
    AlgorithmParts{SavedAlgorithm::IslandsGa, islands_path, wrapper, {}, {}, SavedAlgorithm::Ga},
    AlgorithmParts{SavedAlgorithm::IslandsDe, islands_path, wrapper, {}, {}, SavedAlgorithm::De},
    AlgorithmParts{SavedAlgorithm::De, "quorlane::algorithm::de::De", none},
    AlgorithmParts{SavedAlgorithm::Es, "quorlane::algorithm::es::Es", none},
    AlgorithmParts{SavedAlgorithm::Pso, "quorlane::algorithm::pso::Pso", none},
    AlgorithmParts{SavedAlgorithm::Cmaes, "quorlane::algorithm::cmaes::Cmaes", none},
    AlgorithmParts{SavedAlgorithm::OpenEs, "quorlane::algorithm::open_es::OpenEs", none},
    AlgorithmParts{SavedAlgorithm::LocalSearch, "quorlane::algorithm::local_search::LocalSearch", neighbour},
    AlgorithmParts{SavedAlgorithm::FirstOrder, "quorlane::algorithm::first_order::FirstOrder", none},
    AlgorithmParts{SavedAlgorithm::NelderMead, "quorlane::algorithm::nelder_mead::NelderMead", none},
    AlgorithmParts{SavedAlgorithm::Mma, "quorlane::algorithm::mma::Mma", none},
    AlgorithmParts{SavedAlgorithm::Lbfgsb, "quorlane::algorithm::lbfgsb::Lbfgsb", none},
    AlgorithmParts{SavedAlgorithm::Bo, "quorlane::algorithm::bo::Bo", genome_only, GenomeKind::Real},
    AlgorithmParts{SavedAlgorithm::ContinuationFirstOrder, continuation_path, wrapper, {}, {},
                   SavedAlgorithm::FirstOrder},
    AlgorithmParts{SavedAlgorithm::ContinuationMma, continuation_path, wrapper, {}, {}, SavedAlgorithm::Mma},
    AlgorithmParts{SavedAlgorithm::ContinuationLbfgsb, continuation_path, wrapper, {}, {}, SavedAlgorithm::Lbfgsb},
    AlgorithmParts{SavedAlgorithm::Neat, "quorlane::neat::Neat", none},
    AlgorithmParts{SavedAlgorithm::Nsga2, "quorlane::multi::nsga2::Nsga2", front},
    AlgorithmParts{SavedAlgorithm::Nsga3, "quorlane::multi::nsga3::Nsga3", front},
    AlgorithmParts{SavedAlgorithm::Moead, moead_path, front},
    AlgorithmParts{SavedAlgorithm::MoeadDe, moead_path, front, {},
                   "quorlane::multi::moead::DifferentialEvolutionCrossover"},
    AlgorithmParts{SavedAlgorithm::Spea2, "quorlane::multi::spea2::Spea2", front},
    AlgorithmParts{SavedAlgorithm::SmsEmoa, "quorlane::multi::sms_emoa::SmsEmoa", front},
};

// parts_of indexes both tables by enumerator value, so a row out of place would silently give one
// algorithm another's name. This turns such a slip into a compile error.
static_assert(
    [] {
        for (std::size_t i = 0; i < saved_algorithm_parts.size(); ++i)
            if (static_cast<std::size_t>(saved_algorithm_parts[i].algorithm) != i) return false;
        for (std::size_t i = 0; i < saved_genome_parts.size(); ++i)
            if (static_cast<std::size_t>(saved_genome_parts[i].kind) != i) return false;
        // The loops see only rows that exist, so a table cut short at its end would pass them;
        // comparing the last row with the last enumerator catches that. When a row is appended for
        // a new enumerator, the enumerator named here has to move with it.
        return saved_algorithm_parts.back().algorithm == SavedAlgorithm::SmsEmoa &&
               saved_genome_parts.back().kind == GenomeKind::Network;
    }(),
    "one row per enumerator, in its order");

// The families and the genome kinds and objective counts each is saved for.
struct SavedFamily {
    SavedAlgorithm algorithm;
    std::span<const GenomeKind> genomes;
    // Both bounds are inclusive. Left at 0 and 0 they still give one entry, with the count 0 that
    // marks a single-objective family.
    std::size_t fewest_objectives = 0;
    std::size_t most_objectives = 0;
};

constexpr GenomeKind reals[] = {GenomeKind::Real};
// The two kinds give differently shaped names: `quorlane::algorithm::bo::Bo` for reals and
// `quorlane::algorithm::bo::Bo<quorlane::genome::integer::Integer>` for integers.
constexpr GenomeKind bo_genomes[] = {GenomeKind::Real, GenomeKind::Integer};
constexpr GenomeKind lists[] = {GenomeKind::Permutation, GenomeKind::Real, GenomeKind::Binary, GenomeKind::Integer,
                                GenomeKind::AdaptiveReal};
constexpr GenomeKind lists_and_trees[] = {GenomeKind::Tree,    GenomeKind::Permutation,
                                          GenomeKind::Real,    GenomeKind::Binary,
                                          GenomeKind::Integer, GenomeKind::AdaptiveReal};
constexpr GenomeKind trees[] = {GenomeKind::Tree};
constexpr GenomeKind networks[] = {GenomeKind::Network};

// Row order is the order saved_types returns. A family may take several rows when its genome kinds
// have different objective ranges, as Nsga2 does; their genome lists must stay disjoint, or the
// same type would be listed twice.
constexpr SavedFamily saved_families[] = {
    {SavedAlgorithm::Moead, lists, 2, 6},
    {SavedAlgorithm::MoeadDe, reals, 2, 6},
    // Tree runs of NSGA-II have two objectives only.
    {SavedAlgorithm::Nsga2, trees, 2, 2},
    {SavedAlgorithm::Nsga2, lists, 2, 6},
    {SavedAlgorithm::Nsga3, lists, 2, 6},
    {SavedAlgorithm::Spea2, lists, 2, 6},
    {SavedAlgorithm::SmsEmoa, lists, 2, 6},
    {SavedAlgorithm::ContinuationFirstOrder, reals},
    {SavedAlgorithm::ContinuationMma, reals},
    {SavedAlgorithm::ContinuationLbfgsb, reals},
    {SavedAlgorithm::LocalSearch, lists},
    {SavedAlgorithm::Bo, bo_genomes},
    {SavedAlgorithm::Ga, lists_and_trees},
    {SavedAlgorithm::IslandsGa, lists_and_trees},
    {SavedAlgorithm::IslandsDe, reals},
    {SavedAlgorithm::Neat, networks},
    {SavedAlgorithm::FirstOrder, reals},
    {SavedAlgorithm::NelderMead, reals},
    {SavedAlgorithm::De, reals},
    {SavedAlgorithm::Es, reals},
    {SavedAlgorithm::Mma, reals},
    {SavedAlgorithm::Pso, reals},
    {SavedAlgorithm::Cmaes, reals},
    {SavedAlgorithm::Lbfgsb, reals},
    {SavedAlgorithm::OpenEs, reals},
};

const AlgorithmParts& parts_of(SavedAlgorithm algorithm) {
    const auto i = static_cast<std::size_t>(algorithm);
    // An enumerator added without its row gives an index past the end; the check comes before the
    // table is read.
    QUORLANE_ENSURE(i < saved_algorithm_parts.size(), "a saved algorithm without its row of name parts");
    return saved_algorithm_parts[i];
}

const GenomeParts& parts_of(GenomeKind genome) {
    const auto i = static_cast<std::size_t>(genome);
    QUORLANE_ENSURE(i < saved_genome_parts.size(), "a genome kind without its row of name parts");
    return saved_genome_parts[i];
}

// Appends the type `algorithm` on `genome` with `objectives` objectives names.
void append_type(std::string& out, SavedAlgorithm algorithm, GenomeKind genome, std::size_t objectives) {
    const AlgorithmParts& a = parts_of(algorithm);
    const GenomeParts& g = parts_of(genome);
    out += a.path;
    // Tells whether a bracket has been opened yet: it picks `<` or `, ` before an argument, and
    // decides at the end whether a `>` is due.
    bool first = true;
    for (SavedArgument argument : a.arguments) {
        // Skipping before the separator is written leaves `first` true, so Bo on reals gets no
        // empty brackets. A family with no unnamed genome holds an empty optional, which equals no
        // genome kind, so its genome is always printed.
        if (argument == A::Genome && a.unnamed_genome == genome) continue;
        out += first ? "<" : ", ";
        first = false;
        switch (argument) {
        case A::Genome: out += g.path; break;
        case A::Select: out += saved_select_path; break;
        // The family's own crossover wins over the genome kind's: on reals, Moead names
        // RealCrossover while MoeadDe names DifferentialEvolutionCrossover.
        case A::Crossover: out += a.crossover.empty() ? g.crossover : a.crossover; break;
        case A::Mutation: out += g.mutation; break;
        case A::Objectives: out += std::to_string(objectives); break;
        // The inner type is written with its own brackets, on the same genome and count. The
        // recursion stops after one level because no row's inner algorithm is itself a wrapper; a
        // row that named itself would never end.
        case A::Inner: append_type(out, a.inner, genome, objectives); break;
        }
    }
    if (!first) out += '>';
}

}  // namespace naming
}  // namespace

std::string saved_type_name(SavedAlgorithm algorithm, GenomeKind genome, std::size_t objectives) {
    std::string out(naming::saved_name_prefix);
    naming::append_type(out, algorithm, genome, objectives);
    // Closes the bracket opened in the prefix, not one of the algorithm's. A name for IslandsGa
    // therefore ends in `>>>`: one for Ga, one for Islands, one for Saved.
    out += '>';
    return out;
}

std::vector<SavedType> saved_types() {
    std::vector<SavedType> all;
    // Genome kinds vary slower than objective counts. A row over `lists` with counts 2 to 6 adds 5
    // times 5, or 25 entries; a single-objective row adds one per genome kind.
    for (const naming::SavedFamily& family : naming::saved_families)
        for (GenomeKind genome : family.genomes)
            for (std::size_t k = family.fewest_objectives; k <= family.most_objectives; ++k)
                all.push_back(SavedType{family.algorithm, genome, k});
    return all;
}

}  // namespace quorlane::checkpoint
