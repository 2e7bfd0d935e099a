#include "lock.hpp"

#include "errors.hpp"
#include "pool.hpp"

#include <cxxabi.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace quorlane::py {
namespace {

thread_local int lock_depth = 0;
// Set once the interpreter has begun to end this thread: from then on nothing here
// waits for the lock again, which would end the thread a second time mid-unwinding.
thread_local bool thread_ending = false;
// The thread state of the innermost WithoutLock of this thread, while released.
thread_local PyThreadState* released_state = nullptr;

// Marks the thread as ending when the call it watches never returns.
class EndWatch {
public:
    EndWatch() = default;
    ~EndWatch() {
        if (!returned_) thread_ending = true;
    }
    void returned() { returned_ = true; }
    EndWatch(const EndWatch&) = delete;
    EndWatch& operator=(const EndWatch&) = delete;

private:
    bool returned_ = false;
};

// The state every thread shares. Threads left running while the process exits (a
// daemon thread being ended, a pool thread on its way out) may still use it after
// exit() has run the destructors of static objects, so it is never destroyed.
struct Shared {
    // References released by threads without the lock.
    std::mutex queue_mutex;
    std::vector<PyObject*> queued;
    // The door of the pool threads: how many are past it, and whether it is closed.
    std::mutex door_mutex;
    std::condition_variable door_empty;
    int pool_threads_inside = 0;
    bool door_closed = false;
};

Shared& shared() {
    static Shared* const state = new Shared;
    return *state;
}

bool enter_door() {
    Shared& s = shared();
    std::lock_guard guard(s.door_mutex);
    if (s.door_closed) return false;
    ++s.pool_threads_inside;
    return true;
}

void leave_door() {
    Shared& s = shared();
    std::lock_guard guard(s.door_mutex);
    if (--s.pool_threads_inside == 0) s.door_empty.notify_all();
}

// How long the exit hook waits for the pool's loops under way (they need no more than
// the lock, which it releases meanwhile): far beyond any loop of a run, short enough
// not to hold up the exit noticeably should a body run long.
constexpr std::size_t pool_exit_wait_ms = 1000;

}  // namespace

bool holds_lock() { return lock_depth > 0; }

void release_later(PyObject* o) {
    if (o == nullptr) return;
    if (lock_depth > 0 && !thread_ending) {
        Py_DECREF(o);
        return;
    }
    Shared& s = shared();
    std::lock_guard guard(s.queue_mutex);
    s.queued.push_back(o);
}

void drain_releases() {
    Shared& s = shared();
    std::vector<PyObject*> pending;
    {
        std::lock_guard guard(s.queue_mutex);
        if (s.queued.empty()) return;
        pending.swap(s.queued);
    }
    for (PyObject* o : pending) Py_DECREF(o);
}

LockScope::LockScope() {
    ++lock_depth;
    drain_releases();
}

LockScope::~LockScope() { --lock_depth; }

WithoutLock::WithoutLock() : outer_released_(released_state), saved_depth_(lock_depth) {
    lock_depth = 0;
    state_ = PyEval_SaveThread();
    released_state = state_;
}

WithoutLock::~WithoutLock() noexcept(false) {
    released_state = outer_released_;
    if (thread_ending) return;
    EndWatch watch;
    PyEval_RestoreThread(state_);
    watch.returned();
    lock_depth = saved_depth_;
    drain_releases();
}

WithLock::WithLock() {
    if (thread_ending) return;  // unreachable but for a destructor on the ending thread's way
    EndWatch watch;
    if (released_state != nullptr) {
        restored_ = std::exchange(released_state, nullptr);
        PyEval_RestoreThread(restored_);
    } else {
        state_ = PyGILState_Ensure();
    }
    watch.returned();
    taken_ = true;
    ++lock_depth;
    drain_releases();
}

WithLock::~WithLock() {
    if (!taken_) return;
    --lock_depth;
    if (thread_ending) return;
    if (restored_ != nullptr) released_state = PyEval_SaveThread();
    else PyGILState_Release(state_);
}

PoolThreadLock::PoolThreadLock() {
    if (!enter_door()) return;
    state_ = PyGILState_Ensure();
    taken_ = true;
    ++lock_depth;
    drain_releases();
}

PoolThreadLock::~PoolThreadLock() {
    if (!taken_) return;
    --lock_depth;
    PyGILState_Release(state_);
    leave_door();
}

bool thread_is_ending() { return thread_ending; }

PyObject* call_object(PyObject* callable, PyObject* args, PyObject* kwargs) {
    try {
        return PyObject_Call(callable, args, kwargs);
    } catch (const abi::__forced_unwind&) {
        thread_ending = true;
        throw;
    }
}

void mark_thread_ending() { thread_ending = true; }

void close_pool_threads() {
    Shared& s = shared();
    {
        std::lock_guard guard(s.door_mutex);
        s.door_closed = true;
    }
    WithoutLock released;
    {
        std::unique_lock lock(s.door_mutex);
        s.door_empty.wait(lock, [&] { return s.pool_threads_inside == 0; });
    }
    // Then the pool itself: a thread that entered the threading library after exit()
    // destroyed its static objects would call into destroyed ones (a pool loop started
    // late by a run's helper thread, or by a run going on in a daemon thread).
    (void)pool::close(pool_exit_wait_ms);
}

namespace {

PyObject* exit_hook(PyObject*, PyObject*) {
    // The pool's threads only ever join the main interpreter (the lock-taking API
    // they use knows no other), so a sub-interpreter's exit leaves them be.
    if (PyInterpreterState_GetID(PyInterpreterState_Get()) == 0) {
        LockScope scope;
        close_pool_threads();
    }
    Py_RETURN_NONE;
}

PyMethodDef exit_hook_def = {"_close_pool_threads", &exit_hook, METH_NOARGS, nullptr};

}  // namespace

void install_exit_hook(PyObject* module) {
    PyObject* hook = PyCFunction_NewEx(&exit_hook_def, module, nullptr);
    if (hook == nullptr) throw PythonError{};
    PyObject* atexit = PyImport_ImportModule("atexit");
    PyObject* done = atexit == nullptr ? nullptr : PyObject_CallMethod(atexit, "register", "O", hook);
    Py_XDECREF(atexit);
    Py_DECREF(hook);
    if (done == nullptr) throw PythonError{};
    Py_DECREF(done);
}

}  // namespace quorlane::py
