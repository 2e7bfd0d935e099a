/*
 * Turns a C++ exception caught by the entry guards into a pending Python exception, or ends the
 * process if the translation itself throws.
 */
#include "entry.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorlane::py {

void translate_exception(std::exception_ptr e) noexcept {
    try {
        try {
            std::rethrow_exception(e);
        } catch (const PythonError&) {
            if (!PyErr_Occurred())
                PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so its handler must come first for Python to
            // see MemoryError.
            PyErr_NoMemory();
        } catch (const std::exception& failure) {
            set_internal_failure(failure.what());
        } catch (...) {
            set_internal_failure("an unknown internal failure");
        }
    } catch (...) {
        std::fputs("quorlane: an internal failure escaped the entry layer\n", stderr);
        std::abort();
    }
}

}  // namespace quorlane::py
