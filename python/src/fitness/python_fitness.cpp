#include "fitness/python_fitness.hpp"

#include <utility>

namespace quorlane::py::fitness {

void PythonFitness::record_error(CaughtError error) const {
    std::optional<CaughtError> dropped;
    {
        std::lock_guard guard(first_error_mutex_);
        if (!first_error_) first_error_ = std::move(error);
        else dropped = std::move(error);
        stop();
    }
    // `dropped` releases its references here, after the mutex, with the lock held.
}

std::optional<CaughtError> PythonFitness::take_error() const {
    std::lock_guard guard(first_error_mutex_);
    return std::exchange(first_error_, std::nullopt);
}

bool PythonFitness::has_error() const {
    std::lock_guard guard(first_error_mutex_);
    return first_error_.has_value();
}

}  // namespace quorlane::py::fitness
