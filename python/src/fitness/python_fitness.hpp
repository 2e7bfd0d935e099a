#pragma once
// Folder python/src/fitness/ (layer 8, the module): the bridge between the engine
// and Python callables: the Python fitness source, its batch and parallel paths,
// return parsing and the per-generation observer. Uses the entry layer (lib/),
// genes/ and snapshot/ and the core; never python/src/run/.
//
// The run's link to its Python callables: the fitness and the observer, the flags
// that choose how a generation reaches Python, the abort flag that the engine
// watches, and the first exception a callback raised, kept to be raised when the
// run has stopped.
//
// One record per `run` call, made and released with the interpreter lock held; the
// evaluation and the observer borrow it for the length of the run.

#include <Python.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "fitness/caught_error.hpp"
#include "fitness/spare_batch.hpp"
#include "gp/primitives.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {

// Where gradients come from.
enum class GradientSource : std::uint8_t {
    None,      // the fitness supplies none
    Callable,  // a separate `gradient` callable
    Combined,  // the fitness returns them with its value
};

using AbortFlag = std::shared_ptr<std::atomic<bool>>;

class PythonFitness {
public:
    GradientSource gradient_source = GradientSource::None;
    Ref gradient;       // absent: null
    Ref fitness;        // as given, None included
    AbortFlag abort = std::make_shared<std::atomic<bool>>(false);
    Ref on_generation;  // absent: null
    SpareBatch spare_batch;
    // The run's primitive set when the genome is a tree: the set of every Tree object
    // the run hands to Python.
    std::optional<gp::PrimitiveSet<gp::trees::Op>> primitive_set;
    std::uint64_t constraint_count = 0;
    bool batch = false;
    bool parallel = false;
    // Whether a parallel generation's calls have been slow enough to start helpers.
    mutable std::atomic<bool> slow_parallel_calls{false};

    bool aborted() const { return abort->load(std::memory_order_relaxed); }
    // Only ever set, never cleared during a run.
    void stop() const { abort->store(true, std::memory_order_relaxed); }

    // Keeps the error if it is the run's first, drops it otherwise, and sets the
    // abort flag either way. The caller holds the interpreter lock. An error raised
    // under a CallOrder replaces a kept one of a higher order: a parallel generation
    // reports the error of its lowest genome, as the serial walk would.
    void record_error(CaughtError error) const;
    // Takes the pending Python exception and records it.
    void record_pending() const { record_error(CaughtError::fetch()); }
    // The kept error, once; the slot is empty afterwards.
    std::optional<CaughtError> take_error() const;
    // Whether an error is kept, without taking it.
    bool has_error() const;

private:
    mutable std::mutex first_error_mutex_;  // a leaf lock, never held across a Python call
    mutable std::optional<CaughtError> first_error_;
    mutable std::optional<std::size_t> first_error_order_;
};

// The order of the calls that this thread makes in its scope: the index of the
// genome in its generation.
class CallOrder {
public:
    explicit CallOrder(std::size_t order);
    ~CallOrder();
    CallOrder(const CallOrder&) = delete;
    CallOrder& operator=(const CallOrder&) = delete;

private:
    std::optional<std::size_t> saved_;
};

}  // namespace quorlane::py::fitness
