#pragma once
// Particle swarm, OpenES, the evolution strategy and CMA-ES under control. The swarm's
// inertia and acceleration and OpenES's learning rate and sigma are read and changed;
// the two evolution strategies answer no name. Every one re-evaluates what it keeps.

#include "algorithm/cmaes.hpp"
#include "algorithm/es.hpp"
#include "algorithm/open_es.hpp"
#include "algorithm/pso.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

#define QUORLANE_SWARM_CONTROL(A)                                                              \
    template <>                                                                                \
    struct Control<A> : NoModel {                                                              \
        static ControlResult<std::string> get(A& algorithm, std::string_view name);            \
        static ControlStatus set(A& algorithm, std::string_view name, std::string_view value); \
        static ControlStatus reevaluate(A& algorithm);                                         \
    };
QUORLANE_SWARM_CONTROL(algorithm::pso::Pso)
QUORLANE_SWARM_CONTROL(algorithm::open_es::OpenEs)
QUORLANE_SWARM_CONTROL(algorithm::es::Es)
QUORLANE_SWARM_CONTROL(algorithm::cmaes::Cmaes)
#undef QUORLANE_SWARM_CONTROL

}  // namespace quorlane::run
