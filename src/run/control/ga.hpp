#pragma once
// The genetic algorithm and its island model under control: the two rates (read and
// changed), the selection, crossover and mutation (changed, built from their records
// by the same builders as the run's), and the re-evaluation of the kept population.
// An island's setting is "{island}/{name}".

#include "algorithm/ga.hpp"
#include "algorithm/islands.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

#define QUORLANE_GA_CONTROL(A)                                                              \
    template <>                                                                             \
    struct Control<A> : NoModel {                                                           \
        static ControlResult<std::string> get(A& algorithm, std::string_view name);         \
        static ControlStatus set(A& algorithm, std::string_view name, std::string_view value); \
        static ControlStatus reevaluate(A& algorithm);                                      \
    };
QUORLANE_GA_CONTROL(algorithm::ga::RealGa)
QUORLANE_GA_CONTROL(algorithm::ga::IntegerGa)
QUORLANE_GA_CONTROL(algorithm::ga::BinaryGa)
QUORLANE_GA_CONTROL(algorithm::ga::PermutationGa)
QUORLANE_GA_CONTROL(algorithm::ga::AdaptiveRealGa)
QUORLANE_GA_CONTROL(algorithm::islands::Islands<algorithm::ga::RealGa>)
QUORLANE_GA_CONTROL(algorithm::islands::Islands<algorithm::ga::IntegerGa>)
QUORLANE_GA_CONTROL(algorithm::islands::Islands<algorithm::ga::BinaryGa>)
QUORLANE_GA_CONTROL(algorithm::islands::Islands<algorithm::ga::PermutationGa>)
QUORLANE_GA_CONTROL(algorithm::islands::Islands<algorithm::ga::AdaptiveRealGa>)
#undef QUORLANE_GA_CONTROL

}  // namespace quorlane::run
