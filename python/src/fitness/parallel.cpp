#include "fitness/parallel.hpp"

#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "lib/module_state.hpp"
#include "pool.hpp"

namespace quorlane::py::fitness {
namespace {

using Clock = std::chrono::steady_clock;

// A call that takes longer than this is worth the helpers' start (a thread and a
// lock handover are a few tens of microseconds); a cheaper one is best made back to
// back by the run's thread alone.
constexpr auto slow_call = std::chrono::microseconds(100);

// The genomes of one generation, handed out in order to the threads that hold the
// interpreter lock (so claims never race with the end of the generation). Shared with
// the helpers, which may still be on their way out when the generation is complete and
// the run perhaps over: they then touch nothing but this record and the abort flag.
struct Claims {
    Claims(AbortFlag abort, std::size_t n, std::function<void(std::size_t)> body)
        : abort(std::move(abort)), n(n), body(std::move(body)) {}

    const AbortFlag abort;
    const std::size_t n;
    const std::function<void(std::size_t)> body;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> completed{0};
    std::mutex mutex;
    std::condition_variable changed;  // a call completed, or the turn to queue is free
    bool queued = false;              // a helper is queued for the lock
    std::exception_ptr failure;       // of a body, or of the helpers' thread
    PyObject* module = nullptr;       // of the run's call (borrowed: helpers call only during it)

    bool aborted() const { return abort->load(std::memory_order_relaxed); }
    void stop() { abort->store(true, std::memory_order_relaxed); }
    bool open() const { return !aborted() && next.load(std::memory_order_relaxed) < n; }

    // No genome is claimed after this; returns how many were.
    std::size_t close() { return std::min(next.exchange(n), n); }

    // Claims genomes and calls the fitness on them until none is left or the run
    // stops; the caller holds the lock. `each` runs after every call.
    template <class Each>
    void call_claimed(Each&& each) {
        for (std::size_t i = 0; !aborted() && (i = next.fetch_add(1)) < n;) {
            struct Completed {
                Claims& claims;
                ~Completed() {
                    {
                        std::lock_guard lock(claims.mutex);
                        claims.completed.fetch_add(1);
                    }
                    claims.changed.notify_all();
                }
            } completed{*this};
            CallOrder order(i);
            try {
                body(i);
            } catch (const abi::__forced_unwind&) {
                throw;
            } catch (...) {
                // Kept before the call counts as completed, so the run's thread sees it.
                keep(std::current_exception());
            }
            each();
        }
    }

    bool completed_all(std::size_t claimed) const { return completed.load() >= claimed; }

    // The first failure of a body (an internal failure), raised by the run's thread.
    void keep(std::exception_ptr e) {
        stop();
        std::lock_guard lock(mutex);
        if (!failure) failure = std::move(e);
    }

    // A helper's share: waits for its turn to queue for the lock (only one helper
    // queues at a time, so that the others don't line up for nothing), takes it, and
    // calls while it can.
    void help() {
        while (open()) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queued || !open(); });
                if (!open()) return;
                queued = true;
            }
            PoolThreadLock lock;
            {
                std::lock_guard guard(mutex);
                queued = false;
            }
            changed.notify_all();
            // At the interpreter's exit the run's thread is left to finish (or be ended).
            if (!lock) return;
            // The generation may be over (and the run too) by the time the lock came.
            if (!open()) return;
            ModuleScope scope(module);
            call_claimed([] {});
        }
    }
};

// Starts `count` helpers on the pool, from a thread of their own that nobody waits
// for: the generation is complete once every claimed call is.
void start_helpers(const std::shared_ptr<Claims>& claims, std::size_t count) {
    try {
        std::thread([claims, count] {
            try {
                pool::parallel_for(count, [&](std::size_t) { claims->help(); });
            } catch (...) {
                claims->keep(std::current_exception());
            }
            {
                std::lock_guard lock(claims->mutex);
            }
            claims->changed.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        internal_failure(fmt::format("failed to spawn thread: {}", error.what()));
    }
}

}  // namespace

void map_polling_signals(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body) {
    auto claims = std::make_shared<Claims>(python.abort, n, body);
    std::size_t helpers = std::min(n, pool::thread_count()) - 1;
    // The pool's workers stay up between generations while the run's thread lives.
    if (helpers > 0) pool::keep_workers();

    std::size_t claimed = 0;
    auto fastest = Clock::duration::max();
    try {
        WithLock lock;
        // The pool's threads can only take the lock for the main interpreter: in a
        // sub-interpreter the run's thread makes every call.
        if (PyInterpreterState_GetID(PyInterpreterState_Get()) != 0) helpers = 0;
        claims->module = current_module();
        // The run's thread calls first. Helpers start at once when every call of the
        // run's thread was slow in the generation before, else after a slow call: a
        // cheap fitness that holds the lock then runs as on the serial path, without a
        // lock handover.
        bool started = helpers == 0;
        if (!started && python.slow_parallel_calls.load(std::memory_order_relaxed)) {
            start_helpers(claims, helpers);
            started = true;
        }
        Clock::time_point last = Clock::now();
        claims->call_claimed([&] {
            if (PyErr_CheckSignals() == -1) python.record_pending();
            const Clock::time_point now = Clock::now();
            fastest = std::min(fastest, now - last);
            if (!started && now - last >= slow_call && claims->open()) {
                start_helpers(claims, helpers);
                started = true;
            }
            last = now;
        });
        claimed = claims->close();
    } catch (...) {
        // The helpers' calls under way write into the caller's buffers: they finish
        // first. (At the interpreter's exit the exit hook has already waited for them.)
        // Here for what fails outside a call: a helpers' thread that can't start, or the
        // interpreter ending this thread.
        claims->stop();
        claimed = claims->close();
        std::unique_lock lock(claims->mutex);
        claims->changed.wait(lock, [&] { return claims->completed_all(claimed); });
        throw;
    }
    python.slow_parallel_calls.store(fastest != Clock::duration::max() && fastest >= slow_call,
                                     std::memory_order_relaxed);

    // The calls under way on the helpers; signals are looked for every 50 ms meanwhile.
    std::unique_lock lock(claims->mutex);
    while (!claims->changed.wait_for(lock, std::chrono::milliseconds(50),
                                     [&] { return claims->completed_all(claimed); })) {
        lock.unlock();
        {
            WithLock interpreter;
            if (PyErr_CheckSignals() == -1) python.record_pending();
        }
        lock.lock();
    }
    if (claims->failure) std::rethrow_exception(claims->failure);
}

}  // namespace quorlane::py::fitness
