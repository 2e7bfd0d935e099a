#pragma once
// The genetic algorithm of a genome kind as a run builds it from its record and the
// control slot changes it: its operators are those the kind's records build.

#include "algorithm/ga.hpp"
#include "run/pieces/list_operators.hpp"

namespace quorlane::run {

template <class G>
using GaOf = algorithm::ga::Ga<G, op::AnySelect, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation>;

}  // namespace quorlane::run
