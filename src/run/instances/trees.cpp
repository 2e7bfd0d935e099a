#include "run/instances/trees.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::ga::TreeGa)
QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::TreeGaIslands)
