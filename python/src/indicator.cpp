// indicator(kind, front, reference, objectives): a quality indicator of a set of
// objective vectors against a reference point (the hypervolume) or a reference front
// (GD, IGD, IGD+, the spread), for 2 to 6 objectives.

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/enums.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "multi/indicator/distance.hpp"
#include "multi/indicator/hypervolume.hpp"
#include "multi/indicator/spread.hpp"
#include "quoted.hpp"

namespace quorlane::py {
namespace {

namespace ind = multi::indicator;

// Borrows everything: the text, both arrays and the senses belong to indicator_body, so a Request
// must not outlive that call.
struct Request {
    std::string_view kind;
    const ArrayView<double>& front;
    const ArrayView<double>& reference;
    std::span<const config::Objective> senses;
};

// Has to run before points<K>, which reads K columns of each row without looking at the view's own
// width.
void check_width(const ArrayView<double>& view, std::size_t k, std::string_view what) {
    if (view.cols != k) raise_value_error(fmt::format("{} has {} values per point, for {} objectives", what, view.cols, k));
}

// Copies the rows into points whose size is fixed at compile time, the form the indicators take.
// An array without rows gives an empty vector.
template <std::size_t K>
std::vector<ind::Point<K>> points(const ArrayView<double>& view) {
    std::vector<ind::Point<K>> out(view.rows);
    for (std::size_t r = 0; r < view.rows; ++r)
        for (std::size_t c = 0; c < K; ++c) out[r][c] = view.at(r, c);
    return out;
}

// K is the number of objectives, and request.senses must hold that many, as the switch in
// indicator_body ensures. The front's width is checked before the kind is looked at.
template <std::size_t K>
double compute(const Request& request) {
    check_width(request.front, K, "the front");
    const std::vector<ind::Point<K>> front = points<K>(request.front);
    const ind::Senses<K> senses(request.senses.data(), K);
    if (request.kind == "hypervolume") {
        check_width(request.reference, K, "the reference point");
        const std::vector<ind::Point<K>> reference = points<K>(request.reference);
        // Zero rows are refused like two or more, so front() below has a point to return.
        if (reference.size() != 1) raise_value_error("the hypervolume takes one reference point");
        return ind::hypervolume<K>(front, reference.front(), senses);
    }
    // Comes before the kinds are told apart, so an unknown kind with a reference of the wrong
    // width is reported as a width error.
    check_width(request.reference, K, "the reference front");
    const std::vector<ind::Point<K>> reference = points<K>(request.reference);
    if (request.kind == "gd") return ind::gd<K>(front, reference);
    // The inverted distance is the same measure with the two sets swapped, taken from the
    // reference front to the front. Neither of the two needs the senses, since plain distance has
    // no better or worse direction.
    if (request.kind == "igd") return ind::gd<K>(reference, front);
    if (request.kind == "igd_plus") return ind::igd_plus<K>(front, reference, senses);
    if (request.kind == "spread") return ind::spread<K>(front, reference, senses);
    raise_value_error("no indicator " + quoted(request.kind));
}

// The order here fixes the indices 0 to 3 that indicator_body reads by.
const Signature indicator_sig("indicator()", {required("kind"), required("front"), required("reference"),
                                              required("objectives")});

Ref indicator_body(const Arguments& args) {
    const std::string kind = args.str(0);
    const ArrayView<double> front = args.convert(1, [](PyObject* o) { return f64_array(o, 2); });
    const ArrayView<double> reference = args.convert(2, [](PyObject* o) { return f64_array(o, 2); });
    const std::vector<std::string> names = args.convert(3, [](PyObject* o) {
        std::vector<std::string> out;
        for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(to_string(item)); });
        return out;
    });
    std::vector<config::Objective> senses;
    senses.reserve(names.size());
    // Words are checked before they are counted: a single "min" is reported as a wrong word, not
    // as too few objectives.
    for (const std::string& name : names) {
        if (name == "minimize") senses.push_back(config::Objective::Minimize);
        else if (name == "maximize") senses.push_back(config::Objective::Maximize);
        else raise_value_error("each objective is \"maximize\" or \"minimize\", not " + quoted(name));
    }
    const Request request{kind, front, reference, senses};
    double value = 0;
    // Turns the count known at run time into the template argument. With three objectives and a
    // front of two columns, compute<3> raises "the front has 2 values per point, for 3
    // objectives".
    switch (senses.size()) {
    case 2: value = compute<2>(request); break;
    case 3: value = compute<3>(request); break;
    case 4: value = compute<4>(request); break;
    case 5: value = compute<5>(request); break;
    case 6: value = compute<6>(request); break;
    default: raise_value_error(fmt::format("the indicators take 2 to 6 objectives, not {}", senses.size()));
    }
    return from_f64(value);
}

}  // namespace

QUORLANE_FUNCTION(indicator, indicator_sig, indicator_body,
                  "indicator(kind, front, reference, objectives)\n--\n\n"
                  "The indicator `kind` (\"hypervolume\", \"igd\", \"gd\", \"igd_plus\" or \"spread\") of `front`, a point\n"
                  "per row, against `reference`: the reference point (one row) for the hypervolume, the reference\n"
                  "front for the others. `objectives` has \"minimize\" or \"maximize\" per column, 2 to 6 of them.");

}  // namespace quorlane::py
