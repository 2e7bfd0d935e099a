/*
 * Compiles the genetic algorithm's engines for all five genome kinds in one unit; the list must
 * match the header's extern declarations.
 */
#include "run/instances/ga.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::RealGa)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::IntegerGa)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::BinaryGa)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::PermutationGa)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::AdaptiveRealGa)
