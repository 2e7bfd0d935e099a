#pragma once
// Matching of Python call arguments against a parameter list, with the
// interpreter's own TypeError texts, and typed access to the matched values.

#include <Python.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::py {

struct Parameter {
    const char* name;
    bool required = true;
    bool keyword_only = false;
    bool none_default = false;  // None given is treated as not given
};

inline Parameter required(const char* name) { return {name, true, false, false}; }
inline Parameter optional(const char* name, bool none_default = false) { return {name, false, false, none_default}; }
inline Parameter keyword(const char* name, bool is_required = false, bool none_default = false) {
    return {name, is_required, true, none_default};
}

inline constexpr std::size_t max_parameters = 16;

class Arguments;

class Signature {
public:
    // display: the function name that opens every message, "name()" or "Class.name()".
    Signature(std::string display, std::initializer_list<Parameter> parameters);

    // Vector call with keywords; raises TypeError (throws PythonError) on a mismatch.
    Arguments match(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) const;
    // Tuple and dictionary (constructors and __call__).
    Arguments match(PyObject* args, PyObject* kwargs) const;

    const std::string& display() const { return display_; }
    const Parameter& parameter(std::size_t i) const { return parameters_[i]; }
    std::size_t size() const { return parameters_.size(); }

private:
    std::size_t find(std::string_view name) const;

    std::string display_;
    std::vector<Parameter> parameters_;
    std::size_t positional_ = 0;           // parameters that may be given by position
    std::size_t required_positional_ = 0;  // leading required ones among them
};

// The matched values (borrowed for the call), by parameter index; null when not given.
class Arguments {
public:
    PyObject* get(std::size_t i) const { return values_[i]; }
    bool given(std::size_t i) const { return values_[i] != nullptr; }
    const char* name(std::size_t i) const { return signature_->parameter(i).name; }

    // Typed conversions; each attaches the note naming the parameter on failure.
    std::string str(std::size_t i) const;
    bool boolean(std::size_t i) const;
    std::uint64_t u64(std::size_t i) const;
    std::int64_t i64(std::size_t i) const;
    double f64(std::size_t i) const;

    // Runs a conversion of parameter i, attaching the note when it raises.
    template <class F>
    auto convert(std::size_t i, F&& f) const -> decltype(f(static_cast<PyObject*>(nullptr)));

private:
    friend class Signature;
    const Signature* signature_ = nullptr;
    std::array<PyObject*, max_parameters> values_{};
};

}  // namespace quorlane::py

#include "convert.hpp"

namespace quorlane::py {

template <class F>
auto Arguments::convert(std::size_t i, F&& f) const -> decltype(f(static_cast<PyObject*>(nullptr))) {
    try {
        return f(values_[i]);
    } catch (const PythonError&) {
        add_parameter_note(name(i));
        throw;
    }
}

}  // namespace quorlane::py
