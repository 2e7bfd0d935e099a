/*
 * The L-BFGS-B engine's code is generated here, once for all includers.
 */
#include "run/instances/lbfgsb.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::lbfgsb::Lbfgsb)
