// MOEA/D (with both crossovers), SPEA2 and SMS-EMOA over real genomes: the library
// compiles them in units this build leaves out (multi/moead/instances/, and the routes
// of run/), so the golden-file test (and the checkpoint fuzz target) get their own
// instances here, one per algorithm for every objective count.

#include "multi/moead/moead_definitions.hpp"
#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "multi/spea2/spea2_definitions.hpp"

namespace quorlane::multi::moead {
template class Moead<Real, op::RealCrossover, op::RealMutation>;
template class Moead<Real, DifferentialEvolutionCrossover, op::RealMutation>;
}  // namespace quorlane::multi::moead

namespace quorlane::multi::spea2 {
template class Spea2<Real, op::RealCrossover, op::RealMutation>;
}  // namespace quorlane::multi::spea2

namespace quorlane::multi::sms_emoa {
template class SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
}  // namespace quorlane::multi::sms_emoa
