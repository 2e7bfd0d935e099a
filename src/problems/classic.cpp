/*
 * Holds a constant table of the classic benchmark functions and looks entries up in it. Each row
 * pairs a function's name, tag and size rule with a pointer to a small factory that allocates the
 * problem. A caller finds a row by text or walks the whole span, picks a dimension count that fits
 * the row, and calls its make pointer. The factories share one signature, so scalable and fixed
 * functions can sit in the same table.
 */
#include "problems/classic.hpp"

#include <array>
#include <memory>

#include "problems/benchmark_suite.hpp"
#include "problems/benchmark_suite_second.hpp"
#include "problems/classic_scalable.hpp"
#include "problems/fixed_dimension_first.hpp"
#include "problems/fixed_dimension_second.hpp"

namespace quorlane::problems {
namespace {

// Passes the count straight to the constructor of P. Nothing is checked here, so a count that
// breaks the row's size rule is stopped by the constructor.
template <class P>
BoxedProblem make_scalable(std::uint64_t dimensions) {
    return std::make_unique<P>(dimensions);
}

// Takes a count only to match the type of the make pointer and drops it: Branin stays at 2 genes
// whatever is passed.
template <class P>
BoxedProblem make_fixed(std::uint64_t) {
    return std::make_unique<P>();
}

// Quartic needs a factory of its own because its constructor takes a second argument, which
// make_scalable does not supply.
BoxedProblem make_quartic(std::uint64_t dimensions) { return std::make_unique<Quartic>(dimensions, false); }

// The order is part of the contract, since a row's index plus 1 is its registry position: Powell
// at index 28 is number 29. Insert or move rows only together with the registry. Fixed functions
// carry 0 for both size rules. For Powell the values 24, 4, 4 mean a default of 24 genes and
// counts of 4, 8, 12 and so on. The rules here must agree with those of the formula types, such as
// the minimum of 2 for Rosenbrock, DixonPrice and Trid.
constexpr std::array<ClassicFunction, 56> catalogue = {{
    {"Sphere", "sphere", true, 30, 1, 1, &make_scalable<Sphere>},
    {"AxisParallelEllipsoid", "axis_parallel_ellipsoid", true, 30, 1, 1, &make_scalable<AxisParallelEllipsoid>},
    {"Schwefel1_2", "schwefel_1_2", true, 30, 1, 1, &make_scalable<Schwefel1_2>},
    {"Rastrigin", "rastrigin", true, 30, 1, 1, &make_scalable<Rastrigin>},
    {"Rosenbrock", "rosenbrock", true, 30, 2, 1, &make_scalable<Rosenbrock>},
    {"Ackley", "ackley", true, 30, 1, 1, &make_scalable<Ackley>},
    {"Griewank", "griewank", true, 30, 1, 1, &make_scalable<Griewank>},
    {"Schwefel2_26", "schwefel_2_26", true, 30, 1, 1, &make_scalable<Schwefel2_26>},
    {"Levy", "levy", true, 30, 1, 1, &make_scalable<Levy>},
    {"Zakharov", "zakharov", true, 30, 1, 1, &make_scalable<Zakharov>},
    {"StyblinskiTang", "styblinski_tang", true, 30, 1, 1, &make_scalable<StyblinskiTang>},
    {"Michalewicz", "michalewicz", true, 10, 1, 1, &make_scalable<Michalewicz>},
    {"Himmelblau", "himmelblau", false, 2, 0, 0, &make_fixed<Himmelblau>},
    {"Branin", "branin", false, 2, 0, 0, &make_fixed<Branin>},
    {"GoldsteinPrice", "goldstein_price", false, 2, 0, 0, &make_fixed<GoldsteinPrice>},
    {"SixHumpCamel", "six_hump_camel", false, 2, 0, 0, &make_fixed<SixHumpCamel>},
    {"Hartmann3", "hartmann3", false, 3, 0, 0, &make_fixed<Hartmann3>},
    {"Hartmann6", "hartmann6", false, 6, 0, 0, &make_fixed<Hartmann6>},
    {"Shekel5", "shekel5", false, 4, 0, 0, &make_fixed<Shekel5>},
    {"Shekel7", "shekel7", false, 4, 0, 0, &make_fixed<Shekel7>},
    {"Shekel10", "shekel10", false, 4, 0, 0, &make_fixed<Shekel10>},
    {"Easom", "easom", false, 2, 0, 0, &make_fixed<Easom>},
    {"Eggholder", "eggholder", false, 2, 0, 0, &make_fixed<Eggholder>},
    {"SchafferF6", "schaffer_f6", false, 2, 0, 0, &make_fixed<SchafferF6>},
    {"Schwefel2_21", "schwefel_2_21", true, 30, 1, 1, &make_scalable<Schwefel2_21>},
    {"Schwefel2_22", "schwefel_2_22", true, 30, 1, 1, &make_scalable<Schwefel2_22>},
    {"DixonPrice", "dixon_price", true, 30, 2, 1, &make_scalable<DixonPrice>},
    {"Trid", "trid", true, 10, 2, 1, &make_scalable<Trid>},
    {"Powell", "powell", true, 24, 4, 4, &make_scalable<Powell>},
    {"Beale", "beale", false, 2, 0, 0, &make_fixed<Beale>},
    {"Booth", "booth", false, 2, 0, 0, &make_fixed<Booth>},
    {"Matyas", "matyas", false, 2, 0, 0, &make_fixed<Matyas>},
    {"Bohachevsky1", "bohachevsky1", false, 2, 0, 0, &make_fixed<Bohachevsky1>},
    {"Bohachevsky2", "bohachevsky2", false, 2, 0, 0, &make_fixed<Bohachevsky2>},
    {"Bohachevsky3", "bohachevsky3", false, 2, 0, 0, &make_fixed<Bohachevsky3>},
    {"ThreeHumpCamel", "three_hump_camel", false, 2, 0, 0, &make_fixed<ThreeHumpCamel>},
    {"Langermann", "langermann", false, 2, 0, 0, &make_fixed<Langermann>},
    {"ShekelFoxholes", "shekel_foxholes", false, 2, 0, 0, &make_fixed<ShekelFoxholes>},
    {"Kowalik", "kowalik", false, 4, 0, 0, &make_fixed<Kowalik>},
    {"SumOfDifferentPowers", "sum_of_different_powers", true, 30, 1, 1, &make_scalable<SumOfDifferentPowers>},
    {"Step", "step", true, 30, 1, 1, &make_scalable<Step>},
    {"Quartic", "quartic", true, 30, 1, 1, &make_quartic},
    {"Penalized1", "penalized1", true, 30, 1, 1, &make_scalable<Penalized1>},
    {"Penalized2", "penalized2", true, 30, 1, 1, &make_scalable<Penalized2>},
    {"HighConditionedElliptic", "high_conditioned_elliptic", true, 30, 2, 1, &make_scalable<HighConditionedElliptic>},
    {"BentCigar", "bent_cigar", true, 30, 2, 1, &make_scalable<BentCigar>},
    {"Discus", "discus", true, 30, 2, 1, &make_scalable<Discus>},
    {"DifferentPowers", "different_powers", true, 30, 2, 1, &make_scalable<DifferentPowers>},
    {"BucheRastrigin", "buche_rastrigin", true, 30, 2, 1, &make_scalable<BucheRastrigin>},
    {"NonContinuousRastrigin", "non_continuous_rastrigin", true, 30, 1, 1, &make_scalable<NonContinuousRastrigin>},
    {"Weierstrass", "weierstrass", true, 30, 1, 1, &make_scalable<Weierstrass>},
    {"Katsuura", "katsuura", true, 30, 1, 1, &make_scalable<Katsuura>},
    {"HappyCat", "happy_cat", true, 30, 1, 1, &make_scalable<HappyCat>},
    {"HgBat", "hg_bat", true, 30, 1, 1, &make_scalable<HgBat>},
    {"SchafferF7", "schaffer_f7", true, 30, 2, 1, &make_scalable<SchafferF7>},
    {"RotatedHyperEllipsoid", "rotated_hyper_ellipsoid", true, 30, 1, 1, &make_scalable<RotatedHyperEllipsoid>},
}};

}  // namespace

std::span<const ClassicFunction> classic_functions() { return catalogue; }

// Compares exactly, including case: "Powell" matches as a name and "powell" as a tag, but "POWELL"
// gives null. The pointer refers to the constant table, so it stays valid for the whole program
// and must not be freed.
const ClassicFunction* find_classic_function(std::string_view name_or_tag) {
    // A linear scan returns the first match, so names and tags must stay distinct across rows or a
    // later row becomes unreachable.
    for (const ClassicFunction& entry : catalogue) {
        if (entry.name == name_or_tag || entry.tag == name_or_tag) return &entry;
    }
    return nullptr;
}

}  // namespace quorlane::problems
