/*
 * Compiles local search for real genomes, paired with the real mutation operator.
 */
#include "run/instances/local_search.hpp"

QUORLANE_INSTANTIATE_ENGINE(
    ::quorlane::algorithm::local_search::LocalSearch<::quorlane::Real, ::quorlane::op::RealMutation>)
