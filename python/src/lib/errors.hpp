#pragma once
// Python exceptions of the entry layer, and the translation of library errors.

#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "quoted.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::py {

// Thrown inside the module layer when a Python exception is already set; the entry
// guard turns it into the interpreter's failure value.
struct PythonError {};

[[noreturn]] void raise(PyObject* type, const std::string& message);
[[noreturn]] void raise_type_error(const std::string& message);
[[noreturn]] void raise_value_error(const std::string& message);
// Throws PythonError when the interpreter has an exception set.
void check_python();
// Throws PythonError when o is null (a failed C API call); otherwise returns o.
PyObject* check(PyObject* o);

// The internal-failure exception class (derived from BaseException) of the module
// the current call belongs to (module_state.hpp); null outside any call.
PyObject* internal_failure_type();
// Sets the internal-failure exception; never fails.
void set_internal_failure(const char* message) noexcept;

// Attaches "while processing '{param}'" to the pending exception, when the
// interpreter offers add_note.
void add_parameter_note(const char* param);

using quorlane::quoted;

// Library errors under the Python package's shown names (core run layer).
using quorlane::run::error_message;
using quorlane::run::error_message_with_names;
using quorlane::run::setting_name;
using quorlane::run::ShownName;

// The exception of an operating-system error on the file at `path` (the bytes the
// system took): the OSError subclass the interpreter's errno table picks (MemoryError
// for ENOMEM), with `errno`, `strerror` and `filename` set as the interpreter's own file
// functions set them, but with its message `text` kept as it is (the interpreter's
// class would show "[Errno n] ...: 'path'" in its place). It is a subclass of that
// class, named after it, and pickles as that class.
[[noreturn]] void raise_file_error(int error, const std::string& text, const std::string& path);

// The exception a run raises for a library error: OSError for checkpoints,
// ValueError with the display text otherwise.
[[noreturn]] void raise_run_error(const Error& error);

}  // namespace quorlane::py
