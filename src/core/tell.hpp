#pragma once
// How every tell opens. A tell without an ask out, or with another count of values than
// was asked, is refused and leaves the algorithm as it was; otherwise the ask closes and
// the told values count as evaluations. An algorithm that checks more before it may
// change anything (constraints, extras, a copy it scores first) takes the check alone.

#include <cstddef>
#include <cstdint>

#include "error.hpp"

namespace quorlane::core {

inline Status check_tell(bool asked, std::size_t expected, std::size_t told) {
    if (!asked) return fail(Error::tell_without_ask());
    if (told != expected) return fail(Error::fitness_count(expected, told));
    return {};
}

inline Status open_tell(bool& asked, std::size_t expected, std::size_t told, std::uint64_t& evaluations) {
    if (Status ok = check_tell(asked, expected, told); !ok) return ok;
    asked = false;
    evaluations += told;
    return {};
}

}  // namespace quorlane::core
