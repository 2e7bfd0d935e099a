#pragma once
// Every member definition of Ga, for the translation units that instantiate it: the
// ones of the built combinations (ga.cpp, ga_tree.cpp) and code that needs another
// combination.

#include "algorithm/ga.hpp"
#include "algorithm/ga_breeding.hpp"
#include "algorithm/ga_construction.hpp"
#include "algorithm/ga_replacement.hpp"
