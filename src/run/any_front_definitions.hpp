#pragma once
// The definition of run_any_front, for the translation units that instantiate it
// (run/any_front_<kind>.cpp).

#include "run/any_front.hpp"
#include "run/front_drive.hpp"

namespace quorlane::run {

template <class G, std::size_t K>
Finished run_any_front(AnyFront<G, K> algorithm, const Request& request, Hooks& hooks) {
    return run_front<AnyFront<G, K>, K>(std::move(algorithm), request, hooks);
}

}  // namespace quorlane::run
