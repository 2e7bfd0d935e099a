#include "lock.hpp"

#include <mutex>
#include <vector>

namespace quorlane::py {
namespace {

thread_local int lock_depth = 0;
std::mutex queue_mutex;
std::vector<PyObject*> queued;

}  // namespace

bool holds_lock() { return lock_depth > 0; }

void release_later(PyObject* o) {
    if (o == nullptr) return;
    if (lock_depth > 0) {
        Py_DECREF(o);
        return;
    }
    std::lock_guard guard(queue_mutex);
    queued.push_back(o);
}

void drain_releases() {
    std::vector<PyObject*> pending;
    {
        std::lock_guard guard(queue_mutex);
        if (queued.empty()) return;
        pending.swap(queued);
    }
    for (PyObject* o : pending) Py_DECREF(o);
}

LockScope::LockScope() {
    ++lock_depth;
    drain_releases();
}

LockScope::~LockScope() { --lock_depth; }

WithoutLock::WithoutLock() : saved_depth_(lock_depth) {
    lock_depth = 0;
    state_ = PyEval_SaveThread();
}

WithoutLock::~WithoutLock() {
    PyEval_RestoreThread(state_);
    lock_depth = saved_depth_;
    drain_releases();
}

WithLock::WithLock() : state_(PyGILState_Ensure()) {
    ++lock_depth;
    drain_releases();
}

WithLock::~WithLock() {
    --lock_depth;
    PyGILState_Release(state_);
}

}  // namespace quorlane::py
