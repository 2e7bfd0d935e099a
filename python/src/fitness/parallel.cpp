#include "fitness/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "pool.hpp"

namespace quorlane::py::fitness {
namespace {

// The genomes of one generation, handed out in order to the workers that hold the
// interpreter lock.
class Claims {
public:
    Claims(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body)
        : python_(python), n_(n), body_(body) {}

    // One worker's share: waits for its turn to queue for the lock, takes it, and
    // calls the fitness on genome after genome until none is left or the run stops.
    void work() {
        while (open()) {
            if (!wait_for_turn()) return;
            PoolThreadLock lock;
            hand_on_turn();
            if (!lock) {  // the interpreter is exiting
                python_.stop();
                return;
            }
            for (std::size_t i = 0; !python_.aborted() && (i = next_.fetch_add(1)) < n_;) {
                CallOrder order(i);
                body_(i);
            }
        }
    }

private:
    bool open() const { return !python_.aborted() && next_.load(std::memory_order_relaxed) < n_; }

    // False when nothing is left to claim by the time the turn comes.
    bool wait_for_turn() {
        std::unique_lock lock(mutex_);
        turn_free_.wait(lock, [&] { return !queued_ || !open(); });
        if (!open()) return false;
        queued_ = true;
        return true;
    }

    // The lock is ours (or refused): the next worker may queue for it. Also
    // wakes the waiting workers when nothing is left, so that they leave.
    void hand_on_turn() {
        {
            std::lock_guard lock(mutex_);
            queued_ = false;
        }
        turn_free_.notify_one();
    }

public:
    void release_waiters() {
        {
            std::lock_guard lock(mutex_);
        }
        turn_free_.notify_all();
    }

private:
    const PythonFitness& python_;
    const std::size_t n_;
    const std::function<void(std::size_t)>& body_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable turn_free_;
    bool queued_ = false;
};

}  // namespace

void map_polling_signals(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    Claims claims(python, n, body);

    // The evaluating thread ends with the generation; without this the pool's workers
    // would end with it and be started anew for every generation.
    pool::keep_workers();

    const std::size_t workers = std::min(n, pool::thread_count());
    std::thread evaluating;
    try {
        evaluating = std::thread([&] {
            try {
                pool::parallel_for(workers, [&](std::size_t) {
                    claims.work();
                    // A worker leaves when nothing is left; those waiting for a
                    // turn then leave too.
                    claims.release_waiters();
                });
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(mutex);
            done = true;
            finished.notify_one();
        });
    } catch (const std::system_error& error) {
        internal_failure(fmt::format("failed to spawn thread: {}", error.what()));
    }

    // The run's thread never leaves before the evaluating thread has ended, not even
    // when the interpreter ends it at its exit while it polls.
    struct Joined {
        std::thread& thread;
        ~Joined() {
            if (thread.joinable()) thread.join();
        }
    } joined{evaluating};

    std::unique_lock<std::mutex> lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
        lock.unlock();
        {
            WithLock interpreter;
            if (PyErr_CheckSignals() == -1) python.record_pending();
        }
        lock.lock();
    }
    lock.unlock();
    evaluating.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quorlane::py::fitness
