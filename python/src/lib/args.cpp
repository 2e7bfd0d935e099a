/*
 * Binds the arguments of a Python call to numbered slots. A Signature counts its positional
 * parameters once, when built; match then fills slots by position and by keyword, empties those
 * where None means not given, and last looks for required ones still empty. The tuple and
 * dictionary form is first laid out like a vector call and goes the same way. The result borrows
 * the objects and points to its Signature, so both must outlive it.
 */
#include "args.hpp"

#include <fmt/format.h>

#include "errors.hpp"
#include "internal_failure.hpp"

namespace quorlane::py {
namespace {

// Joins names as Python does: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
std::string name_list(const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() == 2) out += " and ";
            else if (i + 1 == names.size()) out += ", and ";
            else out += ", ";
        }
        out += fmt::format("'{}'", names[i]);
    }
    return out;
}

// The view points into a buffer kept by the string object, so it lasts as long as that object. On
// failure Python's error is already set.
std::string_view utf8(PyObject* s) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(s, &size);
    if (data == nullptr) throw PythonError{};
    return {data, static_cast<std::size_t>(size)};
}

}  // namespace

Signature::Signature(std::string display, std::initializer_list<Parameter> parameters)
    : display_(std::move(display)), parameters_(parameters) {
    // Arguments has a fixed array of max_parameters slots, and match indexes it without a further
    // check.
    QUORLANE_ENSURE(parameters_.size() <= max_parameters, "too many parameters in a signature");
    bool leading = true;
    for (const Parameter& p : parameters_) {
        if (p.keyword_only) continue;
        ++positional_;
        // Stops at the first optional parameter. One required and one optional give 1 and 2, hence
        // "takes from 1 to 2 positional arguments".
        if (leading && p.required) ++required_positional_;
        else leading = false;
    }
}

std::size_t Signature::find(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (name == parameters_[i].name) return i;
    // The size stands for not found.
    return parameters_.size();
}

Arguments Signature::match(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) const {
    Arguments out;
    out.signature_ = this;
    // nargs must be the plain count, without the vector call's offset flag.
    const auto given = static_cast<std::size_t>(nargs);
    if (given > positional_) {
        const char* verb = given == 1 ? "was" : "were";
        if (required_positional_ == positional_)
            raise_type_error(fmt::format("{} takes {} positional arguments but {} {} given", display_, positional_,
                                         given, verb));
        raise_type_error(fmt::format("{} takes from {} to {} positional arguments but {} {} given", display_,
                                     required_positional_, positional_, given, verb));
    }
    // Slot i gets argument i, so a signature has to list its keyword-only parameters after the
    // positional ones.
    for (std::size_t i = 0; i < given; ++i) out.values_[i] = args[i];
    if (kwnames != nullptr) {
        const Py_ssize_t nkw = PyTuple_Size(kwnames);
        for (Py_ssize_t k = 0; k < nkw; ++k) {
            std::string_view key = utf8(PyTuple_GetItem(kwnames, k));
            std::size_t index = find(key);
            if (index == parameters_.size())
                raise_type_error(fmt::format("{} got an unexpected keyword argument '{}'", display_, key));
            // Runs before None is dropped, so a None given by position still clashes with the same
            // name given by keyword.
            if (out.values_[index] != nullptr)
                raise_type_error(fmt::format("{} got multiple values for argument '{}'", display_, key));
            // A vector call puts keyword values right after the positional ones, in the order of
            // kwnames.
            out.values_[index] = args[nargs + k];
        }
    }
    // None where None is the default counts as not given.
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].none_default && out.values_[i] == Py_None) out.values_[i] = nullptr;
    // Missing positional parameters are reported first; keyword-only ones are named only when no
    // positional one is missing.
    for (bool keyword_only : {false, true}) {
        std::vector<const char*> missing;
        for (std::size_t i = 0; i < parameters_.size(); ++i) {
            const Parameter& p = parameters_[i];
            if (p.keyword_only == keyword_only && p.required && out.values_[i] == nullptr) missing.push_back(p.name);
        }
        if (!missing.empty())
            raise_type_error(fmt::format("{} missing {} required {} {}: {}", display_, missing.size(),
                                         keyword_only ? "keyword" : "positional",
                                         missing.size() == 1 ? "argument" : "arguments", name_list(missing)));
    }
    return out;
}

Arguments Signature::match(PyObject* args, PyObject* kwargs) const {
    const Py_ssize_t nargs = args ? PyTuple_Size(args) : 0;
    std::vector<PyObject*> flat;
    for (Py_ssize_t i = 0; i < nargs; ++i) flat.push_back(PyTuple_GetItem(args, i));
    PyObject* kwnames = nullptr;
    if (kwargs != nullptr && PyDict_Size(kwargs) > 0) {
        kwnames = PyTuple_New(PyDict_Size(kwargs));
        if (kwnames == nullptr) throw PythonError{};
        PyObject *key, *value;
        Py_ssize_t pos = 0, k = 0;
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            // PyTuple_SetItem takes over a reference, while PyDict_Next only lends the key.
            Py_INCREF(key);
            PyTuple_SetItem(kwnames, k++, key);
            flat.push_back(value);
        }
    }
    try {
        Arguments out = match(flat.data(), nargs, kwnames);
        // The slots hold pointers to the caller's objects, not into flat or kwnames, so both can
        // go once matching is done.
        Py_XDECREF(kwnames);
        return out;
    } catch (...) {
        Py_XDECREF(kwnames);
        throw;
    }
}

// The getters pass the slot on as it is, null included, so check an optional parameter with
// given() first.
std::string Arguments::str(std::size_t i) const {
    return convert(i, [](PyObject* o) { return to_string(o); });
}
bool Arguments::boolean(std::size_t i) const {
    return convert(i, [](PyObject* o) { return to_bool(o); });
}
std::uint64_t Arguments::u64(std::size_t i) const {
    return convert(i, [](PyObject* o) { return to_u64(o); });
}
std::int64_t Arguments::i64(std::size_t i) const {
    return convert(i, [](PyObject* o) { return to_i64(o); });
}
double Arguments::f64(std::size_t i) const {
    return convert(i, [](PyObject* o) { return to_f64(o); });
}

}  // namespace quorlane::py
