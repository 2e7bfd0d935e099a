/*
 * Declares one class per test function by giving a shared class template a different formula type
 * as its argument. Code that includes this header uses the short aliases and sees the formula
 * types only as names, so the maths can change without this header changing. The three lists go
 * together: a formula name, the alias built on it, and an extern declaration that leaves the
 * member code to be generated once elsewhere.
 */
#pragma once
// The seventeen classic functions whose number of genes the user chooses, from Sphere
// to Powell. Each is minimised, unconstrained and gives one range to every gene; all but
// Schwefel2_21 and Schwefel2_22 compute their exact gradient.

#include "problems/scalable_function.hpp"

namespace quorlane::problems {

// Left incomplete on purpose: an alias only names its argument, so no formula body is needed here.
// The definitions must stay in this same namespace, since a struct of the same name elsewhere
// would be a different type and give a different ScalableFunction.
struct SphereFormula;
struct AxisParallelEllipsoidFormula;
struct Schwefel1_2Formula;
struct RastriginFormula;
struct RosenbrockFormula;
struct AckleyFormula;
struct GriewankFormula;
struct Schwefel2_26Formula;
struct LevyFormula;
struct ZakharovFormula;
struct StyblinskiTangFormula;
struct MichalewiczFormula;
struct Schwefel2_21Formula;
struct Schwefel2_22Formula;
struct DixonPriceFormula;
struct TridFormula;
struct PowellFormula;

using Sphere = ScalableFunction<SphereFormula>;
using AxisParallelEllipsoid = ScalableFunction<AxisParallelEllipsoidFormula>;
using Schwefel1_2 = ScalableFunction<Schwefel1_2Formula>;
using Rastrigin = ScalableFunction<RastriginFormula>;
using Rosenbrock = ScalableFunction<RosenbrockFormula>;
using Ackley = ScalableFunction<AckleyFormula>;
using Griewank = ScalableFunction<GriewankFormula>;
using Schwefel2_26 = ScalableFunction<Schwefel2_26Formula>;
using Levy = ScalableFunction<LevyFormula>;
using Zakharov = ScalableFunction<ZakharovFormula>;
using StyblinskiTang = ScalableFunction<StyblinskiTangFormula>;
using Michalewicz = ScalableFunction<MichalewiczFormula>;
using Schwefel2_21 = ScalableFunction<Schwefel2_21Formula>;
using Schwefel2_22 = ScalableFunction<Schwefel2_22Formula>;
using DixonPrice = ScalableFunction<DixonPriceFormula>;
using Trid = ScalableFunction<TridFormula>;
// Needs a positive multiple of 4 genes.
using Powell = ScalableFunction<PowellFormula>;

// These stop each including source from instantiating the non-inline members itself, which would
// need the complete formula. Each line therefore relies on one matching explicit instantiation
// definition, placed where its formula is complete; without it, uses of those members fail at link
// time. The class body itself is still instantiated here, so its member declarations must compile
// while the formula is incomplete.
extern template class ScalableFunction<SphereFormula>;
extern template class ScalableFunction<AxisParallelEllipsoidFormula>;
extern template class ScalableFunction<Schwefel1_2Formula>;
extern template class ScalableFunction<RastriginFormula>;
extern template class ScalableFunction<RosenbrockFormula>;
extern template class ScalableFunction<AckleyFormula>;
extern template class ScalableFunction<GriewankFormula>;
extern template class ScalableFunction<Schwefel2_26Formula>;
extern template class ScalableFunction<LevyFormula>;
extern template class ScalableFunction<ZakharovFormula>;
extern template class ScalableFunction<StyblinskiTangFormula>;
extern template class ScalableFunction<MichalewiczFormula>;
extern template class ScalableFunction<Schwefel2_21Formula>;
extern template class ScalableFunction<Schwefel2_22Formula>;
extern template class ScalableFunction<DixonPriceFormula>;
extern template class ScalableFunction<TridFormula>;
extern template class ScalableFunction<PowellFormula>;

}  // namespace quorlane::problems
