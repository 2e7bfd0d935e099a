// The multi-objective driver and engine for SPEA2 and SMS-EMOA over binary genomes,
// 2 to 6 objectives, compiled once here.

#include "run/any_front.hpp"
#include "run/front_drive.hpp"

namespace quorlane::run {

template <class G, std::size_t K>
Finished run_any_front(AnyFront<G, K> algorithm, const Request& request, Hooks& hooks) {
    return run_front<AnyFront<G, K>, K>(std::move(algorithm), request, hooks);
}

QUORLANE_RUN_ANY_FRONT_ALL_K(, Binary::Genome)

}  // namespace quorlane::run
