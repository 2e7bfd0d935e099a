/*
 * The Nelder-Mead engine is instantiated here and linked from elsewhere.
 */
#include "run/instances/nelder_mead.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::nelder_mead::NelderMead)
