#pragma once
// Local search under control, one specialisation per genome kind: the neighbour count
// (read and changed), the neighbour move (changed only, built from its record by the
// same builder as the run's), and the re-evaluation of the current and best points.

#include "algorithm/local_search/local_search.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

#define QUORLANE_LOCAL_SEARCH_CONTROL(G, M)                                                       \
    template <>                                                                                   \
    struct Control<algorithm::local_search::LocalSearch<G, M>> : NoModel {                        \
        using A = algorithm::local_search::LocalSearch<G, M>;                                     \
        static ControlResult<std::string> get(A& search, std::string_view name);                  \
        static ControlStatus set(A& search, std::string_view name, std::string_view value);       \
        static ControlStatus reevaluate(A& search);                                               \
    };
QUORLANE_LOCAL_SEARCH_KINDS(QUORLANE_LOCAL_SEARCH_CONTROL)
#undef QUORLANE_LOCAL_SEARCH_CONTROL

}  // namespace quorlane::run
