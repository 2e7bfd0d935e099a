/*
 * Pairs each formula type with the FixedFunction template and gives the result a short alias. A
 * caller constructs an alias with no arguments and uses it through the Problem interface, which
 * checks the genome and calls the formula. No formula body is visible here, so including this
 * header gives the types without the mathematics behind them.
 */
#pragma once
// Twelve classic functions of fixed dimension: Himmelblau, Branin, GoldsteinPrice,
// SixHumpCamel, the two Hartmann functions, the three Shekel functions, Easom,
// Eggholder and SchafferF6. All but Eggholder compute their exact gradient.

#include "problems/fixed_function.hpp"

namespace quorlane::problems {

// Incomplete on purpose: FixedFunction uses its parameter only inside member bodies, so naming the
// type is enough here.
struct HimmelblauFormula;
struct BraninFormula;
struct GoldsteinPriceFormula;
struct SixHumpCamelFormula;
struct Hartmann3Formula;
struct Hartmann6Formula;
struct Shekel5Formula;
struct Shekel7Formula;
struct Shekel10Formula;
struct EasomFormula;
struct EggholderFormula;
struct SchafferF6Formula;

using Himmelblau = FixedFunction<HimmelblauFormula>;
using Branin = FixedFunction<BraninFormula>;
using GoldsteinPrice = FixedFunction<GoldsteinPriceFormula>;
using SixHumpCamel = FixedFunction<SixHumpCamelFormula>;
using Hartmann3 = FixedFunction<Hartmann3Formula>;
using Hartmann6 = FixedFunction<Hartmann6Formula>;
using Shekel5 = FixedFunction<Shekel5Formula>;
using Shekel7 = FixedFunction<Shekel7Formula>;
using Shekel10 = FixedFunction<Shekel10Formula>;
using Easom = FixedFunction<EasomFormula>;
using Eggholder = FixedFunction<EggholderFormula>;
using SchafferF6 = FixedFunction<SchafferF6Formula>;

// Stops including files from instantiating the members themselves. Each line needs one matching
// explicit instantiation where the formula is complete, or its users fail to link.
extern template class FixedFunction<HimmelblauFormula>;
extern template class FixedFunction<BraninFormula>;
extern template class FixedFunction<GoldsteinPriceFormula>;
extern template class FixedFunction<SixHumpCamelFormula>;
extern template class FixedFunction<Hartmann3Formula>;
extern template class FixedFunction<Hartmann6Formula>;
extern template class FixedFunction<Shekel5Formula>;
extern template class FixedFunction<Shekel7Formula>;
extern template class FixedFunction<Shekel10Formula>;
extern template class FixedFunction<EasomFormula>;
extern template class FixedFunction<EggholderFormula>;
extern template class FixedFunction<SchafferF6Formula>;

}  // namespace quorlane::problems
