#pragma once
// The genetic algorithm over trees and its island model under control, as for the list
// kinds (run/control/ga.hpp); the crossover and mutation are built by the tree runs'
// own builders. Defined in ga.cpp.

#include "algorithm/ga_tree.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

template <>
struct Control<algorithm::ga::TreeGa> : NoModel {
    static ControlResult<std::string> get(algorithm::ga::TreeGa& algorithm, std::string_view name);
    static ControlStatus set(algorithm::ga::TreeGa& algorithm, std::string_view name, std::string_view value);
    static ControlStatus reevaluate(algorithm::ga::TreeGa& algorithm);
};

template <>
struct Control<algorithm::islands::TreeGaIslands> : NoModel {
    static ControlResult<std::string> get(algorithm::islands::TreeGaIslands& algorithm, std::string_view name);
    static ControlStatus set(algorithm::islands::TreeGaIslands& algorithm, std::string_view name,
                             std::string_view value);
    static ControlStatus reevaluate(algorithm::islands::TreeGaIslands& algorithm);
};

}  // namespace quorlane::run
