#pragma once
// Interpreter-lock bookkeeping. Every entry from Python counts its thread as holding
// the lock; library code that drops a Python reference on a thread without the lock
// queues the release, and the queue is emptied at the next entry or lock retake.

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
    ~WithoutLock();
    WithoutLock(const WithoutLock&) = delete;
    WithoutLock& operator=(const WithoutLock&) = delete;

private:
    PyThreadState* state_;
    int saved_depth_;
};

// Takes the interpreter lock on any thread (a worker, or a thread that released it).
class WithLock {
public:
    WithLock();
    ~WithLock();
    WithLock(const WithLock&) = delete;
    WithLock& operator=(const WithLock&) = delete;

private:
    PyGILState_STATE state_;
};

}  // namespace quorlane::py
