/*
 * Compiles the island engines whose members are genetic algorithms, one per genome kind; an extern
 * declaration without its line here would fail at linking.
 */
#include "run/instances/islands.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::RealGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::IntegerGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::BinaryGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::PermutationGaIslands)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::AdaptiveRealGaIslands)
