/*
 * Keeps a single exception for the run out of those that several threads may record, choosing by
 * the genome index each thread sets through a CallOrder scope. Recording also sets the abort flag,
 * and taking the error empties the slot together with its order.
 */
#include "fitness/python_fitness.hpp"

#include <utility>

namespace quorlane::py::fitness {

namespace {

thread_local std::optional<std::size_t> call_order;

}  // namespace

CallOrder::CallOrder(std::size_t order) : saved_(std::exchange(call_order, order)) {}
CallOrder::~CallOrder() { call_order = saved_; }

void PythonFitness::record_error(CaughtError error) const {
    std::optional<CaughtError> dropped;
    {
        std::lock_guard guard(first_error_mutex_);
        // With genome 5's error kept, one from genome 3 replaces it and one from genome 7 is
        // dropped. If either order is absent, the kept error stays.
        const bool earlier = first_error_ && call_order && first_error_order_ && *call_order < *first_error_order_;
        if (!first_error_ || earlier) {
            dropped = std::exchange(first_error_, std::move(error));
            first_error_order_ = call_order;
        } else {
            dropped = std::move(error);
        }
        stop();
    }
    // `dropped` releases its references here, after the mutex, with the lock held.
}

std::optional<CaughtError> PythonFitness::take_error() const {
    std::lock_guard guard(first_error_mutex_);
    first_error_order_.reset();
    return std::exchange(first_error_, std::nullopt);
}

bool PythonFitness::has_error() const {
    std::lock_guard guard(first_error_mutex_);
    return first_error_.has_value();
}

}  // namespace quorlane::py::fitness
