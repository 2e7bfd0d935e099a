#pragma once
// Interpreter-lock bookkeeping. Every entry from Python counts its thread as holding
// the lock; library code that drops a Python reference on a thread without the lock
// queues the release, and the queue is emptied at the next entry or lock retake.
//
// At the interpreter's exit, a thread that waits for the lock is ended by the
// interpreter: its stack is unwound by force (thread cancellation), from inside the
// call that takes the lock. A Python thread that runs `run` (a daemon) lets that
// unwinding through: nothing on its way is noexcept or swallows it, and once it has
// begun no destructor of this layer takes the lock again or touches a Python object.
// The worker pool's threads could not survive it, so they take the lock through
// PoolThreadLock, which the module's exit hook closes before the interpreter ends
// threads. Threads that go on without the lock may outlive the interpreter and run
// while the process exits: the hook closes the pool too, so that none of them enters
// the threading library once exit() may have destroyed its static objects.

#include <Python.h>

namespace quorlane::py {

bool holds_lock();
// Releases now when this thread holds the lock, else queues the release.
void release_later(PyObject* o);
void drain_releases();

// The scope of one entry from Python (the lock is already held by the caller).
class LockScope {
public:
    LockScope();
    ~LockScope();
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
};

// Releases the interpreter lock for a long computation on data copied out of Python.
class WithoutLock {
public:
    WithoutLock();
    // Retaking the lock may end the thread at the interpreter's exit: the unwinding
    // starts inside this destructor.
    ~WithoutLock() noexcept(false);
    WithoutLock(const WithoutLock&) = delete;
    WithoutLock& operator=(const WithoutLock&) = delete;

private:
    PyThreadState* state_;
    PyThreadState* outer_released_;
    int saved_depth_;
};

// Takes the interpreter lock on a thread that released it (WithoutLock), with the
// thread state it released it with, so that a run in a sub-interpreter stays in it;
// or on a thread without one, in the main interpreter. (A daemon thread may end in
// here at the interpreter's exit.)
class WithLock {
public:
    WithLock();
    ~WithLock();
    WithLock(const WithLock&) = delete;
    WithLock& operator=(const WithLock&) = delete;

private:
    PyGILState_STATE state_;
    PyThreadState* restored_ = nullptr;  // the released state taken back, if any
    bool taken_ = false;
};

// Takes the interpreter lock on a worker pool thread, unless the interpreter is
// exiting: then the lock is not taken and the holder must not touch Python.
class PoolThreadLock {
public:
    PoolThreadLock();
    ~PoolThreadLock();
    explicit operator bool() const { return taken_; }
    PoolThreadLock(const PoolThreadLock&) = delete;
    PoolThreadLock& operator=(const PoolThreadLock&) = delete;

private:
    PyGILState_STATE state_;
    bool taken_ = false;
};

// PyObject_Call for the library's calls of Python callables (a fitness, an observer).
// At the interpreter's exit the thread may end inside the call; the unwinding is
// marked on its way out, so that nothing after it takes the lock or releases a
// reference without it.
PyObject* call_object(PyObject* callable, PyObject* args, PyObject* kwargs = nullptr);
// The same mark, for the entry guard that sees the unwinding pass.
void mark_thread_ending();
// Whether the interpreter has begun to end this thread: its thread state is gone, so
// nothing on the way out may touch the interpreter.
bool thread_is_ending();

// The exit hook's part, on the main interpreter's thread with the lock held: no pool
// thread takes the lock from now on, and those that are taking or holding it are
// waited for (with the lock released meanwhile); then the worker pool is closed
// (pool::close: later loops run on their calling thread alone), its loops under way
// waited for up to a second.
void close_pool_threads();

// Registers the exit hook that calls close_pool_threads (with the atexit module, which
// runs it before the interpreter starts ending threads). Throws PythonError.
void install_exit_hook(PyObject* module);

}  // namespace quorlane::py
