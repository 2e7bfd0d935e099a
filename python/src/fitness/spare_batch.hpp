#pragma once
// The batch argument of a run's last batch call, kept so that the next generation
// of the same shape can be written into it instead of into a new array. The mutex
// is only taken with the interpreter lock held and never across a Python call.

#include <mutex>
#include <utility>

#include "lib/ref.hpp"

namespace quorlane::py::fitness {

class SpareBatch {
public:
    // The kept object, leaving the slot empty.
    Ref take() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return std::exchange(object_, Ref());
    }
    // Keeps `object`; one kept before is released after the mutex.
    void put(Ref object) const {
        Ref before;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            before = std::exchange(object_, std::move(object));
        }
    }

private:
    mutable std::mutex mutex_;
    mutable Ref object_;
};

}  // namespace quorlane::py::fitness
