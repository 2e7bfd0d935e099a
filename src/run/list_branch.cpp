#include "run/routes.hpp"

#include <type_traits>
#include <variant>

namespace quorlane::run {

const char* needs_other_genome(const config::Algorithm& algorithm) {
    return std::visit(
        [](const auto& settings) -> const char* {
            using S = std::decay_t<decltype(settings)>;
            namespace a = config::algorithm;
            if constexpr (std::is_same_v<S, config::Neat>) return "Neat evolves its own networks: it takes no genome";
            else if constexpr (std::is_same_v<S, config::De>) return "De needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Es>) return "Es needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Cmaes>) return "Cmaes needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Pso>) return "Pso needs a Real genome";
            else if constexpr (std::is_same_v<S, a::OpenEs>) return "OpenEs needs a Real genome";
            else if constexpr (std::is_same_v<S, a::FirstOrder>) return "FirstOrder needs a Real genome";
            else if constexpr (std::is_same_v<S, config::Bo>) return "Bo needs a Real or an Integer genome";
            else if constexpr (std::is_same_v<S, a::NelderMead>) return "NelderMead needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Mma>) return "Mma needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Lbfgsb>) return "Lbfgsb needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Continuation>) return "Continuation needs a Real genome";
            // The list branches route every other algorithm themselves.
            else return "a list genome takes this algorithm";
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

}  // namespace quorlane::run
