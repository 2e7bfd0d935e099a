// MOEA/D (with both crossovers), SPEA2 and SMS-EMOA over real genomes: the library
// compiles them in units this build leaves out (multi/moead/instances/, and the routes
// of run/), so the golden-file test (and the checkpoint fuzz target) get their own
// instances here: the whole algorithm for the three objectives of the golden files, and
// for the other objective counts only the restore that the codecs call.

#include "multi/moead/moead_definitions.hpp"
#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "multi/spea2/spea2_definitions.hpp"

#define QUORLANE_RESTORE_ONLY(ALGORITHM, C, K) \
    template ALGORITHM<Real, C, op::RealMutation, K> ALGORITHM<Real, C, op::RealMutation, K>::from_state( \
        ALGORITHM##State<Real, C, op::RealMutation, K>);                                            \
    template ALGORITHM<Real, C, op::RealMutation, K>::ALGORITHM(ALGORITHM##State<Real, C, op::RealMutation, K>&&);
#define QUORLANE_CROSS_INSTANCES(ALGORITHM, C)                \
    template class ALGORITHM<Real, C, op::RealMutation, 3>;    \
    QUORLANE_RESTORE_ONLY(ALGORITHM, C, 2)                     \
    QUORLANE_RESTORE_ONLY(ALGORITHM, C, 4)                     \
    QUORLANE_RESTORE_ONLY(ALGORITHM, C, 5)                     \
    QUORLANE_RESTORE_ONLY(ALGORITHM, C, 6)

namespace quorlane::multi::moead {
QUORLANE_CROSS_INSTANCES(Moead, op::RealCrossover)
QUORLANE_CROSS_INSTANCES(Moead, DifferentialEvolutionCrossover)
}  // namespace quorlane::multi::moead

// SPEA2 and SMS-EMOA hold their objective count at run time: one instance each.
namespace quorlane::multi::spea2 {
template class Spea2<Real, op::RealCrossover, op::RealMutation>;
}  // namespace quorlane::multi::spea2

namespace quorlane::multi::sms_emoa {
template class SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
}  // namespace quorlane::multi::sms_emoa
