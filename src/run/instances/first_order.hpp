#pragma once
// The engine of the first-order methods, instantiated once in first_order.cpp.

#include "algorithm/first_order/first_order.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/gradient.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::first_order::FirstOrder)
