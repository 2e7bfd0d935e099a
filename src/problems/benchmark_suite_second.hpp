/*
 * Offers the second group's functions as aliases of one class template, each set apart by a
 * formula struct that is only declared here. The formulas are defined in
 * benchmark_suite_second.cpp, so changing one does not touch the files that include this header. A
 * new function needs a declaration, an alias and an extern line here, plus its definition and
 * instantiation there.
 */
#pragma once
// Scalable benchmark-suite functions, second group: DifferentPowers, BucheRastrigin,
// NonContinuousRastrigin, Weierstrass, Katsuura, HappyCat, HgBat, SchafferF7 and
// RotatedHyperEllipsoid. Each optimum has value 0 and is proven; NonContinuousRastrigin
// and Katsuura have no gradient.

#include "problems/scalable_function.hpp"

namespace quorlane::problems {

struct DifferentPowersFormula;
struct BucheRastriginFormula;
struct NonContinuousRastriginFormula;
struct WeierstrassFormula;
struct KatsuuraFormula;
struct HappyCatFormula;
struct HgBatFormula;
struct SchafferF7Formula;
struct RotatedHyperEllipsoidFormula;

using DifferentPowers = ScalableFunction<DifferentPowersFormula>;
using BucheRastrigin = ScalableFunction<BucheRastriginFormula>;
using NonContinuousRastrigin = ScalableFunction<NonContinuousRastriginFormula>;
using Weierstrass = ScalableFunction<WeierstrassFormula>;
using Katsuura = ScalableFunction<KatsuuraFormula>;
using HappyCat = ScalableFunction<HappyCatFormula>;
using HgBat = ScalableFunction<HgBatFormula>;
using SchafferF7 = ScalableFunction<SchafferF7Formula>;
using RotatedHyperEllipsoid = ScalableFunction<RotatedHyperEllipsoidFormula>;

// Keeps including files from instantiating the template implicitly, which would need the complete
// formula; they link to the instantiations in the source file instead.
extern template class ScalableFunction<DifferentPowersFormula>;
extern template class ScalableFunction<BucheRastriginFormula>;
extern template class ScalableFunction<NonContinuousRastriginFormula>;
extern template class ScalableFunction<WeierstrassFormula>;
extern template class ScalableFunction<KatsuuraFormula>;
extern template class ScalableFunction<HappyCatFormula>;
extern template class ScalableFunction<HgBatFormula>;
extern template class ScalableFunction<SchafferF7Formula>;
extern template class ScalableFunction<RotatedHyperEllipsoidFormula>;

}  // namespace quorlane::problems
