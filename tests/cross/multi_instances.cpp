// MOEA/D (with both crossovers), SPEA2 and SMS-EMOA over real genomes for 2 to 6
// objectives: the library compiles them with their engines in run/, which this build
// leaves out, so the golden-file test (and the checkpoint fuzz target) get their own
// instances here.

#include "multi/moead/moead_definitions.hpp"
#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "multi/spea2/spea2_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_MOEAD_ALL_K(, Real, DifferentialEvolutionCrossover, op::RealMutation)
}  // namespace quorlane::multi::moead

namespace quorlane::multi::spea2 {
QUORLANE_MULTI_SPEA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)
}  // namespace quorlane::multi::spea2

namespace quorlane::multi::sms_emoa {
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Real, op::RealCrossover, op::RealMutation)
}  // namespace quorlane::multi::sms_emoa
