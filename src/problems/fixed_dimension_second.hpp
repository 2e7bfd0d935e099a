/*
 * Names ten ready-made problem types while keeping their formulas private to the file that defines
 * them. Each alias is a FixedFunction over a formula type that is only declared here, so changing
 * a formula's body does not recompile the users of this header. Calls go through the Problem
 * interface to members instantiated once elsewhere.
 */
#pragma once
// Ten classic functions of fixed dimension: Beale, Booth, Matyas, the three Bohachevsky
// functions, ThreeHumpCamel, Langermann, ShekelFoxholes and Kowalik. All compute their
// exact gradient.

#include "problems/fixed_function.hpp"

namespace quorlane::problems {

// Declared at namespace scope, not in an unnamed namespace, so that the aliases and the defining
// file mean the same type.
struct BealeFormula;
struct BoothFormula;
struct MatyasFormula;
struct Bohachevsky1Formula;
struct Bohachevsky2Formula;
struct Bohachevsky3Formula;
struct ThreeHumpCamelFormula;
struct LangermannFormula;
struct ShekelFoxholesFormula;
struct KowalikFormula;

using Beale = FixedFunction<BealeFormula>;
using Booth = FixedFunction<BoothFormula>;
using Matyas = FixedFunction<MatyasFormula>;
using Bohachevsky1 = FixedFunction<Bohachevsky1Formula>;
using Bohachevsky2 = FixedFunction<Bohachevsky2Formula>;
using Bohachevsky3 = FixedFunction<Bohachevsky3Formula>;
using ThreeHumpCamel = FixedFunction<ThreeHumpCamelFormula>;
using Langermann = FixedFunction<LangermannFormula>;
using ShekelFoxholes = FixedFunction<ShekelFoxholesFormula>;
using Kowalik = FixedFunction<KowalikFormula>;

// A list kept in step with the explicit instantiations: an entry without its partner leaves the
// members undefined at link time.
extern template class FixedFunction<BealeFormula>;
extern template class FixedFunction<BoothFormula>;
extern template class FixedFunction<MatyasFormula>;
extern template class FixedFunction<Bohachevsky1Formula>;
extern template class FixedFunction<Bohachevsky2Formula>;
extern template class FixedFunction<Bohachevsky3Formula>;
extern template class FixedFunction<ThreeHumpCamelFormula>;
extern template class FixedFunction<LangermannFormula>;
extern template class FixedFunction<ShekelFoxholesFormula>;
extern template class FixedFunction<KowalikFormula>;

}  // namespace quorlane::problems
