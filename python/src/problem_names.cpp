// problem_names() and multi_problem_names(objectives): the names of the built-in
// problems of the two registries, in registry order.

#include <Python.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problems/catalog/multi_registry.hpp"
#include "problems/registry.hpp"

namespace quorlane::py {
namespace {

// Copies names from the registries into new Python lists of str. Both entry points end in
// name_list, which keeps the order it is given, and a Python call that fails on the way leaves as
// PythonError instead of a shortened list.
Ref name_list(const std::vector<std::string_view>& names) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (std::string_view name : names) {
        // PyList_Append adds its own reference rather than taking over the caller's, so the
        // temporary Ref stays the owner of the string it made.
        if (PyList_Append(list.get(), from_string(name).get()) != 0) throw PythonError{};
    }
    return list;
}

Ref problem_names_body() { return name_list(problems::registry_names()); }

const Signature multi_problem_names_sig("multi_problem_names()", {required("objectives")});

Ref multi_problem_names_body(const Arguments& args) {
    const std::uint64_t objectives = args.u64(0);
    // The range is checked before the registry is asked, so a count of 1 or 7 raises ValueError
    // and never reaches the lookup.
    if (objectives < 2 || objectives > 6)
        raise_value_error(fmt::format("problems take 2 to 6 objectives, not {}", objectives));
    return name_list(problems::multi_registry_names(objectives));
}

}  // namespace

QUORLANE_FUNCTION_NOARGS(problem_names, problem_names_body,
                         "problem_names()\n--\n\n"
                         "The names of the problems of `quorlane::problems::all()`, in its order.");

QUORLANE_FUNCTION(multi_problem_names, multi_problem_names_sig, multi_problem_names_body,
                  "multi_problem_names(objectives)\n--\n\n"
                  "The names of the problems of `quorlane::multi::problems::all()` with `objectives` objectives,\n"
                  "2 to 6, in its order.");

}  // namespace quorlane::py
