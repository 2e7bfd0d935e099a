// The multi-objective driver and engine over GP trees (NSGA-II of two objectives),
// compiled once here.

#include "run/front_drive.hpp"

namespace quorlane::run {

template Finished run_any_front<gp::Tree, 2>(AnyFront<gp::Tree, 2>, const Request&, Hooks&);

}  // namespace quorlane::run
