#pragma once
// The gradient methods, Nelder-Mead and the staged continuations under control. They
// show mostly progress: counters, the gradient, the multipliers, why they converged.
// The first-order methods change their learning rate and a factor on every step,
// L-BFGS-B its memory; MMA and Nelder-Mead change nothing. A continuation answers
// `stage` and otherwise is its inner method, whose changes hold across stages.

#include "algorithm/continuation/continuation.hpp"
#include "algorithm/first_order/first_order.hpp"
#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "algorithm/mma/mma.hpp"
#include "algorithm/nelder_mead/nelder_mead.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

#define QUORLANE_GRADIENT_CONTROL(A)                                                           \
    template <>                                                                                \
    struct Control<A> : NoModel {                                                              \
        static ControlResult<std::string> get(A& algorithm, std::string_view name);            \
        static ControlStatus set(A& algorithm, std::string_view name, std::string_view value); \
        static ControlStatus reevaluate(A& algorithm);                                         \
    };
QUORLANE_GRADIENT_CONTROL(algorithm::first_order::FirstOrder)
QUORLANE_GRADIENT_CONTROL(algorithm::lbfgsb::Lbfgsb)
QUORLANE_GRADIENT_CONTROL(algorithm::mma::Mma)
QUORLANE_GRADIENT_CONTROL(algorithm::nelder_mead::NelderMead)
QUORLANE_GRADIENT_CONTROL(algorithm::continuation::Continuation<algorithm::first_order::FirstOrder>)
QUORLANE_GRADIENT_CONTROL(algorithm::continuation::Continuation<algorithm::lbfgsb::Lbfgsb>)
QUORLANE_GRADIENT_CONTROL(algorithm::continuation::Continuation<algorithm::mma::Mma>)
#undef QUORLANE_GRADIENT_CONTROL

}  // namespace quorlane::run
