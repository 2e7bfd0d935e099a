#include "fitness/parallel.hpp"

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

void map_polling_signals(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;

    // The evaluating thread ends with the generation; without this the pool's workers
    // would end with it and be started anew for every generation.
    pool::keep_workers();

    std::thread evaluating;
    try {
        evaluating = std::thread([&] {
            try {
                pool::parallel_for(n, body);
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

    // The run's thread never leaves before the evaluating thread has ended.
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
