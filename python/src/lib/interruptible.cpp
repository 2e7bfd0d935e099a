#include "lib/interruptible.hpp"

#include <Python.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"

namespace quorlane::py {

namespace {

// The worker thread, cancelled and joined on every way out of the frame whose locals it
// uses, the interpreter ending the calling thread inside WithLock among them.
struct Worker {
    std::atomic<bool>& cancel;
    std::thread thread;
    ~Worker() {
        if (!thread.joinable()) return;
        cancel.store(true, std::memory_order_relaxed);
        thread.join();
    }
};

}  // namespace

void run_interruptibly(const std::function<void(const std::atomic<bool>& cancel)>& work) {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool interrupted = false;
    std::exception_ptr failure;
    {
        WithoutLock released;
        Worker worker{cancel, {}};
        try {
            worker.thread = std::thread([&] {
                try {
                    work(cancel);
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
        worker.thread.join();
    }
    if (failure) std::rethrow_exception(failure);
    // The handler's exception is still set; it wins over whatever the work answered.
    if (interrupted) throw PythonError{};
}

}  // namespace quorlane::py
