#pragma once
// Folder python/src/lib/ (layer 8, the module's entry layer): references,
// arguments, converters, class types, errors and the interpreter lock. Uses the core
// only for its error and message types and the closing of the worker pool at exit;
// never the module's other folders.
//
// The entry guard every call from Python passes through: lock bookkeeping, the
// conversion of exceptions, and internal failures caught instead of ending the process.

#include <Python.h>

#include <cxxabi.h>

#include <exception>
#include <new>

#include "args.hpp"
#include "errors.hpp"
#include "internal_failure.hpp"
#include "lock.hpp"
#include "module_state.hpp"

namespace quorlane::py {

// Sets the Python exception for a C++ exception caught at the boundary.
void translate_exception(std::exception_ptr e) noexcept;

// Runs body (returning a new reference) inside the entry scope of a call on `origin`
// (the module, or the instance or class of a method: module_state.hpp); returns null
// with a Python exception set on any failure. Not noexcept, and the forced unwinding of a
// thread that the interpreter ends at its exit goes through (lock.hpp): nothing else
// leaves.
template <class F>
PyObject* guarded(PyObject* origin, F&& body) {
    LockScope scope;
    ModuleScope module(origin);
    try {
        Ref result = body();
        return result.release();
    } catch (const abi::__forced_unwind&) {
        mark_thread_ending();
        throw;
    } catch (...) {
        translate_exception(std::current_exception());
        return nullptr;
    }
}

// The same for int-returning slots (__len__, __hash__, exec_module): -1 on failure.
template <class F>
auto guarded_int(PyObject* origin, F&& body) -> decltype(body()) {
    LockScope scope;
    ModuleScope module(origin);
    try {
        return body();
    } catch (const abi::__forced_unwind&) {
        mark_thread_ending();
        throw;
    } catch (...) {
        translate_exception(std::current_exception());
        return -1;
    }
}

using FastBody = Ref (*)(const Arguments&);

// A module function: its signature and docstring (text signature first).
template <const Signature& S, FastBody Body>
PyObject* fast_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded(module, [&] { return Body(S.match(args, nargs, kwnames)); });
}

using NoArgsBody = Ref (*)();

template <NoArgsBody Body>
PyObject* noargs_entry(PyObject* module, PyObject*) {
    return guarded(module, [&] { return Body(); });
}

}  // namespace quorlane::py
