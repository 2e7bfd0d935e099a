#pragma once
// The process-wide worker pool: a data-parallel, work-stealing pool of threads,
// created at its first use with one worker per logical processor available to the
// process. This header is the library's only door to it; nothing else includes the
// threading library behind it.
//
// Contract shared by every loop below:
// - body(i) is called exactly once for every index i in [0, n) unless an index fails
//   (see below); the calling thread takes part and the call returns only when every
//   started body has returned. Indices run concurrently and in no fixed order, so a
//   body must write only state that belongs to its index (slot i of a result buffer,
//   rows of a matrix chunk) and draw randomness only from a stream chosen by i. Then
//   results are the same, bit for bit, for any thread count and any schedule.
// - Failures never end the process and never escape a worker thread. A body fails by
//   throwing (any exception) or, in try_parallel_for, by returning an error value.
//   The failure of the LOWEST failing index is the one reported: its exception is
//   rethrown on the calling thread, or its error returned. Once index k has failed,
//   indices above k may be skipped; every index below k still runs, so the report
//   does not depend on scheduling.
// - Loops nest: a body may start another loop; it runs on the same pool and under the
//   same thread limit.
// - n = 0 calls nothing. A loop of one index runs it on the calling thread.
// - Bodies run on the pool's own threads, which hold no lock of the caller's (such as
//   the Python interpreter lock); a body that needs one takes it itself.
//
// Example:
//     std::vector<Evaluation> out(n);
//     pool::parallel_for(n, [&](std::size_t i) { out[i] = evaluate(genomes[i]); });
//     Status s = pool::try_parallel_for(n, [&](std::size_t i) -> Status { return check(out[i]); });
//     pool::parallel_for_chunks(rows, 32, [&](std::size_t begin, std::size_t end) { update(begin, end); });
//     { pool::ThreadLimit serial(1); run(); }  // tests: same bits with 1 and with many threads

#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "error.hpp"
#include "internal_failure.hpp"

namespace quorlane::pool {

// The number of threads (the calling one included) that a loop started here may use:
// the innermost ThreadLimit of this thread, the limit of the loop this body runs in, or
// one per logical processor available to the process; 1 once the pool is closed.
std::size_t thread_count();

// Keeps the worker threads up for as long as the calling thread lives. The workers
// otherwise stop whenever no live thread has started a loop, so a caller that starts
// each loop from a short-lived thread of its own would pay for new workers every time.
// Cheap after the first call on a thread.
void keep_workers();

// Closes the pool for the rest of the process, for the exit of a host (an interpreter)
// that may let threads run on while the process ends: exit() destroys the threading
// library's static objects, and a thread that enters it afterwards (a loop started by a
// thread left running, or the first loop of a new thread) calls into destroyed ones.
// From now on no thread enters the threading library: loops run on the calling thread
// alone (their results are the same, see above), thread_count() is 1 and keep_workers
// does nothing. The loops under way are waited for, up to `wait_ms` milliseconds;
// returns whether they all ended in time. Idempotent; there is no reopening.
bool close(std::size_t wait_ms);

// Whether close has been called.
bool closed();

// Runs the loops started on this thread, while it lives, on at most `threads` threads
// (the calling one included); 1 makes them serial. Limits nest and the innermost one
// holds, also above the number of processors (tests use this to check that results do
// not depend on the thread count). Only the thread that made it is affected, and it
// must be destroyed on that thread, in reverse order of creation. threads = 0 is a
// broken invariant (InternalFailure).
class ThreadLimit {
public:
    explicit ThreadLimit(std::size_t threads);
    ~ThreadLimit();
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;

    struct State;  // defined where the pool is

private:
    State* state_;
};

namespace detail {

// Admission to the threading library (see close): a thread counts itself in before it
// enters and out once it is back; closing stops new entries and waits for those inside.
// Trivially destructible, so that the process's exit leaves it intact for threads that
// still run.
class Gate {
public:
    constexpr Gate() = default;

    // False once closed: the caller must not enter.
    bool enter() noexcept {
        // Sequentially consistent with close's store then load: either this sees the
        // gate closed, or close sees this thread inside and waits for it.
        inside_.fetch_add(1);
        if (!closed_.load()) return true;
        leave();
        return false;
    }
    void leave() noexcept { inside_.fetch_sub(1); }
    bool closed() const noexcept { return closed_.load(std::memory_order_relaxed); }

    // Stops new entries and waits up to wait_ms milliseconds for the threads inside;
    // returns whether none is left.
    bool close(std::size_t wait_ms);

private:
    std::atomic<std::size_t> inside_{0};
    std::atomic<bool> closed_{false};
};

// A borrowed callable run on a chunk of indices [begin, end).
struct ChunkBody {
    void* object;
    void (*call)(void* object, std::size_t begin, std::size_t end);
};

// Spreads [0, n) over the pool in chunks of at most `grain` indices.
void run(std::size_t n, std::size_t grain, ChunkBody body);

// The failure of the lowest failing index seen so far.
class FirstFailure {
public:
    // True when a failure at an index below i is known: i need not run.
    bool beyond(std::size_t i) const noexcept { return i > index_.load(std::memory_order_relaxed); }

    void record(std::size_t i, std::exception_ptr exception) noexcept { keep(i, std::move(exception), std::nullopt); }
    void record(std::size_t i, Error error) noexcept { keep(i, nullptr, std::move(error)); }

    // Rethrows the kept exception, or returns the kept error (or success).
    Status finish() {
        if (exception_) std::rethrow_exception(exception_);
        if (error_) return fail(std::move(*error_));
        return {};
    }

private:
    void keep(std::size_t i, std::exception_ptr exception, std::optional<Error> error) noexcept {
        std::lock_guard<std::mutex> lock(mutex_);
        if (i >= index_.load(std::memory_order_relaxed)) return;
        index_.store(i, std::memory_order_relaxed);
        exception_ = std::move(exception);
        error_ = std::move(error);
    }

    std::atomic<std::size_t> index_{std::numeric_limits<std::size_t>::max()};
    std::mutex mutex_;
    std::exception_ptr exception_;
    std::optional<Error> error_;
};

template <class F>
Status run_indices(std::size_t n, std::size_t grain, F& body) {
    if (n == 0) return {};
    FirstFailure failure;
    auto chunk = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (failure.beyond(i)) return;
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<F&, std::size_t>>) {
                    body(i);
                } else {
                    Status status = body(i);
                    if (!status) failure.record(i, std::move(status).error());
                }
            } catch (...) {
                failure.record(i, std::current_exception());
            }
        }
    };
    using Chunk = decltype(chunk);
    run(n, grain,
        ChunkBody{&chunk, [](void* object, std::size_t begin, std::size_t end) {
                      (*static_cast<Chunk*>(object))(begin, end);
                  }});
    return failure.finish();
}

}  // namespace detail

// Calls body(i) for every i in [0, n) on the pool; body returns nothing. The exception
// of the lowest failing index is rethrown here after the loop.
template <class F>
void parallel_for(std::size_t n, F&& body) {
    (void)detail::run_indices(n, 1, body);
}

// As parallel_for, for a body that returns Status: returns the error of the lowest
// failing index, or success. Exceptions are handled as in parallel_for (an exception
// at a lower index than an error wins, and the other way round).
template <class F>
Status try_parallel_for(std::size_t n, F&& body) {
    return detail::run_indices(n, 1, body);
}

// Calls body(begin, end) on the chunks [k·chunk, min(n, (k + 1)·chunk)) of [0, n), one
// task per chunk: for row work whose natural unit is a block of rows. chunk = 0 is a
// broken invariant (InternalFailure). Failures as in parallel_for, by chunk number.
template <class F>
void parallel_for_chunks(std::size_t n, std::size_t chunk, F&& body) {
    QUORLANE_ENSURE(chunk > 0, "pool::parallel_for_chunks: a chunk needs at least one index");
    std::size_t chunks = n / chunk + (n % chunk != 0 ? 1 : 0);
    auto one = [&](std::size_t k) {
        std::size_t begin = k * chunk;
        std::size_t end = n - begin < chunk ? n : begin + chunk;
        body(begin, end);
    };
    (void)detail::run_indices(chunks, 1, one);
}

}  // namespace quorlane::pool
