/*
 * Compares the index of a description's active record with the numeric value of its kind's shape.
 */
#include "problems/description.hpp"

#include "internal_failure.hpp"

namespace quorlane::problems {

void Config::check_shape() const {
    QUORLANE_ENSURE(data.index() == static_cast<std::size_t>(kind().shape), "a description's record is of its kind's shape");
}

}  // namespace quorlane::problems
