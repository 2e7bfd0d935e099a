// MOEA/D (with both crossovers) over real genomes: the library compiles it in a unit
// this build leaves out (multi/moead/instances/), so the golden-file test (and the
// checkpoint fuzz target) get their own instances here, for every objective count.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
template class Moead<Real, op::RealCrossover, op::RealMutation>;
template class Moead<Real, DifferentialEvolutionCrossover, op::RealMutation>;
}  // namespace quorlane::multi::moead
