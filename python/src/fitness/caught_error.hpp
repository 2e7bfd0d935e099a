#pragma once
// A Python exception taken out of the interpreter to be raised again later, on
// another call, unchanged: the same exception object with its traceback.

#include <Python.h>

#include "lib/ref.hpp"

namespace quorlane::py::fitness {

struct CaughtError {
    Ref type;
    Ref value;  // the exception object itself (normalised)
    Ref traceback;

    // Takes the pending exception; a failure reported without one becomes
    // SystemError "attempted to fetch exception but none was set".
    static CaughtError fetch();
    // Makes it the pending exception again; the record is left empty.
    void restore();
};

}  // namespace quorlane::py::fitness
