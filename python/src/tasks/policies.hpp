#pragma once
// Folder python/src/tasks/ (layer 8): the control tasks from Python: the Task class, its
// policies (library networks, or any Python callable), and balance_evaluate.

#include <Python.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "lib/ref.hpp"
#include "networks/policy.hpp"
#include "nn/policy.hpp"
#include "problems/control/measures.hpp"

namespace quorlane::py::tasks {

// The network policy a task is given, with the interpreter lock held: a copy of the
// policy value of a `Policy`, or of a `FeedForward` or `Recurrent` object as its policy
// with scale 1 and offset 0; nullopt for any other object. A FeedForward or Recurrent in
// exclusive use at that moment raises the entry layer's RuntimeError (throws PythonError).
std::optional<networks::PolicyValue> policy_value(PyObject* o);

// Asks the interpreter for pending signals at most every 50 ms, retaking the lock for
// the question only; a handler's exception (KeyboardInterrupt) stays set for the caller
// to raise once it holds the lock again.
class SignalCheck final : public problems::control::Interrupt {
public:
    bool requested() override;
    bool interrupted() const { return interrupted_; }

private:
    std::chrono::steady_clock::time_point next_;
    bool started_ = false;
    bool interrupted_ = false;
};

// A policy that calls `policy(observation, action)` with two new float64 arrays, with the
// interpreter lock held. After the first exception it is not called again: its actions
// are NaN, and the exception waits for `raise_error`.
class CallablePolicy final : public nn::Policy {
public:
    explicit CallablePolicy(PyObject* callable) : callable_(callable) {}
    ~CallablePolicy() override;
    void act(std::span<const double> observation, std::span<double> action) override;
    void reset() override {}
    // Throws PythonError with the kept exception restored; does nothing without one.
    void raise_error();

private:
    PyObject* callable_;  // borrowed for the call that made the policy
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* traceback_ = nullptr;
    bool failed_ = false;
};

// What a `policy` argument stands for: a library network, copied so that it runs without
// the lock, or a Python callable. Anything else raises the Task methods' TypeError.
struct Recognised {
    std::optional<networks::PolicyValue> network;
    PyObject* callable = nullptr;
};
Recognised recognise_policy(PyObject* policy);

}  // namespace quorlane::py::tasks
