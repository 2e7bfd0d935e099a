#include "run/instances/nsga3.hpp"

// The header's macro expands to five instantiations, IntegerNsga3<2> to IntegerNsga3<6>.
QUORLANE_NSGA3_ENGINES(QUORLANE_INSTANTIATE_MULTI_ENGINE, IntegerNsga3)
