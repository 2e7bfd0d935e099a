#pragma once
// Bayesian optimisation under control, on real and on integer genomes: the batch size,
// the fantasy and the acquisition (read and changed), the constraint count and the
// initial design size (read only), the re-evaluation of every evaluated point, and the
// surrogate of the last ask with its acquisition and feasibility at the user's points.

#include "algorithm/bo/bo.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

#define QUORLANE_BO_CONTROL(A)                                                                    \
    template <>                                                                                   \
    struct Control<A> {                                                                           \
        static ControlResult<std::string> get(A& bo, std::string_view name);                      \
        static ControlStatus set(A& bo, std::string_view name, std::string_view value);           \
        static ControlStatus reevaluate(A& bo);                                                   \
        static ControlResult<std::shared_ptr<const model::GaussianProcess>> model(A& bo);         \
        static ControlResult<std::vector<double>> acquisition(A& bo, const PointRows& points);    \
        static ControlResult<std::vector<double>> feasibility(A& bo, const PointRows& points);    \
    };
QUORLANE_BO_CONTROL(algorithm::bo::Bo<Real>)
QUORLANE_BO_CONTROL(algorithm::bo::Bo<Integer>)
#undef QUORLANE_BO_CONTROL

}  // namespace quorlane::run
