// The multi-objective driver and engine over every genome kind, compiled once here for
// every multi-objective algorithm and objective count.

#include "run/front_drive.hpp"

namespace quorlane::run {

template Finished run_any_front<Real::Genome>(AnyFront<Real::Genome>, const Request&, Hooks&);
template Finished run_any_front<Integer::Genome>(AnyFront<Integer::Genome>, const Request&, Hooks&);
template Finished run_any_front<Binary::Genome>(AnyFront<Binary::Genome>, const Request&, Hooks&);
template Finished run_any_front<Permutation::Genome>(AnyFront<Permutation::Genome>, const Request&, Hooks&);
template Finished run_any_front<AdaptiveReal::Genome>(AnyFront<AdaptiveReal::Genome>, const Request&, Hooks&);
template Finished run_any_front<gp::Tree>(AnyFront<gp::Tree>, const Request&, Hooks&);

}  // namespace quorlane::run
