#pragma once
// The Das-Dennis lattice belongs with the Pareto routines by name, but the problems'
// front samplers (a layer below) use it too, so it lives in multi/lattice/.

#include "multi/lattice/das_dennis.hpp"
