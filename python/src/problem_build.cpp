#include "problem_build.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"

namespace quorlane::py {

std::expected<quorlane::run::Problem, std::string> read_problem_released(std::string_view text,
                                                                         const config::Run& run) {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool interrupted = false;
    std::optional<std::expected<quorlane::run::Problem, std::string>> built;
    std::exception_ptr failure;
    {
        WithoutLock released;
        std::thread building;
        try {
            building = std::thread([&] {
                try {
                    built.emplace(quorlane::run::read_problem(text, run, &cancel));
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
        // The calling thread is the one that runs signal handlers; it never leaves before
        // the building thread has ended.
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            lock.unlock();
            if (!interrupted) {
                WithLock interpreter;
                if (PyErr_CheckSignals() == -1) {
                    interrupted = true;
                    cancel.store(true, std::memory_order_relaxed);
                }
            }
            lock.lock();
        }
        lock.unlock();
        building.join();
    }
    if (failure) std::rethrow_exception(failure);
    // The handler's exception is still set; it wins over whatever the build answered.
    if (interrupted) throw PythonError{};
    return std::move(*built);
}

}  // namespace quorlane::py
