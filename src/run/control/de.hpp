#pragma once
// Differential evolution and its island model under control: the strategy and the
// control scheme (read and changed, in the forms of the run configuration), and the
// re-evaluation of the population. An island's setting is "{island}/{name}".

#include "algorithm/de.hpp"
#include "algorithm/islands.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run {

template <>
struct Control<algorithm::de::De> : NoModel {
    static ControlResult<std::string> get(algorithm::de::De& de, std::string_view name);
    static ControlStatus set(algorithm::de::De& de, std::string_view name, std::string_view value);
    static ControlStatus reevaluate(algorithm::de::De& de);
};

template <>
struct Control<algorithm::islands::Islands<algorithm::de::De>> : NoModel {
    using Model = algorithm::islands::Islands<algorithm::de::De>;
    static ControlResult<std::string> get(Model& model, std::string_view name);
    static ControlStatus set(Model& model, std::string_view name, std::string_view value);
    static ControlStatus reevaluate(Model& model);
};

}  // namespace quorlane::run
