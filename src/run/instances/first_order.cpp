/*
 * One instantiation here serves every unit that includes the first-order header.
 */
#include "run/instances/first_order.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::first_order::FirstOrder)
