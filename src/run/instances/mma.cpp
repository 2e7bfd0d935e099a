/*
 * Supplies the MMA engine that the header only declares as extern.
 */
#include "run/instances/mma.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::mma::Mma)
