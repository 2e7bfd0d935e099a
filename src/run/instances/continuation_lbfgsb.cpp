/*
 * Compiles only the L-BFGS-B continuation; the header declares two more.
 */
#include "run/instances/continuation.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::continuation::Continuation<quorlane::algorithm::lbfgsb::Lbfgsb>)
