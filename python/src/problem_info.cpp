// problem_info(problem): what a built-in problem described in JSON is: its name, genome
// kind, bounds, objective senses, constraint count and reference, and by kind its known
// optimum, its ideal and nadir points, a wrapper's transform or a knapsack's items.

#include <Python.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"
#include "problems/shifted.hpp"
#include "problems/transform.hpp"

namespace quorlane::py {
namespace {

namespace ck = problems::config_kind;

// Builds a problem from JSON and describes it to Python as a dict. The body tries the real,
// integer and binary alternatives in turn and leaves the multi-objective one for last, filling the
// same basic keys for each. Small helpers turn bounds, senses, optima and points into Python
// objects. Details that the built problem doesn't offer through its general interface, such as a
// wrapper's transform or a knapsack's items, come from reading the same text a second time. The
// dict takes its own reference to each value, so the Ref passed in just lets go of its own.
void set(PyObject* dict, const char* key, Ref value) {
    if (PyDict_SetItemString(dict, key, value.get()) != 0) throw PythonError{};
}

Ref none() { return Ref::borrow(Py_None); }

Ref text_or_none(std::optional<std::string_view> text) { return text ? from_string(*text) : none(); }

// One entry per objective, all with the same sense: a count of 2 with `minimize` set gives
// ["minimize", "minimize"].
Ref senses(std::size_t count, bool minimize) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (std::size_t i = 0; i < count; ++i) {
        // PyList_Append takes a reference of its own, unlike PyTuple_SetItem, so the temporary Ref
        // can release its reference at the end of the statement.
        if (PyList_Append(list.get(), from_string(minimize ? "minimize" : "maximize").get()) != 0) throw PythonError{};
    }
    return list;
}

// Serves both real and integer bounds: the element type decides at compile time whether Python
// sees floats or ints, so integer bounds never pass through a double.
template <class A, class B>
Ref pair_list(const std::vector<std::pair<A, B>>& pairs) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (const auto& [low, high] : pairs) {
        Ref low_object = [&] {
            if constexpr (std::is_same_v<A, double>) return from_f64(low);
            else return from_i64(low);
        }();
        Ref high_object = [&] {
            if constexpr (std::is_same_v<B, double>) return from_f64(high);
            else return from_i64(high);
        }();
        if (PyList_Append(list.get(), pair_tuple(std::move(low_object), std::move(high_object)).get()) != 0)
            throw PythonError{};
    }
    return list;
}

Ref real_bounds(const Real& bounds) {
    std::vector<std::pair<double, double>> pairs;
    for (const Bound& bound : bounds.bounds()) pairs.emplace_back(bound.low, bound.high);
    return pair_list(pairs);
}

Ref bit_bounds(std::uint64_t bits) {
    // The parentheses ask for `bits` copies of the pair (0, 1): 3 bits give [(0, 1), (0, 1), (0,
    // 1)], and 0 bits an empty list.
    return pair_list(std::vector<std::pair<std::int64_t, std::int64_t>>(bits, {0, 1}));
}

Ref u64_list(const std::vector<std::uint64_t>& values) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (std::uint64_t v : values) {
        if (PyList_Append(list.get(), from_u64(v).get()) != 0) throw PythonError{};
    }
    return list;
}

// The count is read off the values at one genome, so callers evaluate the constraints at an
// all-zero genome and ignore the numbers. Two inequalities and one equality give 3.
std::uint64_t constraint_count(const problems::ConstraintValues& values) {
    return values.inequalities.size() + values.equalities.size();
}

// Returns None when no optimum is known, otherwise a dict of the value, the solutions as a row
// each, and whether the optimum is proven. Real genomes become a float64 array, the others an
// int64 one.
template <class Genome>
Ref optimum_dict(const std::optional<problems::BasicOptimum<Genome>>& optimum, std::size_t genes) {
    if (!optimum) return none();
    Ref dict = Ref::steal(check(PyDict_New()));
    set(dict.get(), "value", from_f64(optimum->value));
    if constexpr (std::is_same_v<Genome, std::vector<double>>) {
        double* data = nullptr;
        Ref solutions = new_f64_array_2d(optimum->solutions.size(), genes, &data);
        for (const auto& solution : optimum->solutions) {
            // The copy below reads `genes` values whatever the solution's length, so a shorter one
            // would be read past its end.
            QUORLANE_ENSURE(solution.size() == genes, "an optimal solution has every gene");
            std::memcpy(data, solution.data(), genes * sizeof(double));
            data += genes;
        }
        set(dict.get(), "solutions", std::move(solutions));
    } else {
        std::int64_t* data = nullptr;
        // Integer solutions keep an integer array, so large values aren't rounded as they could be
        // in a double. The copy needs genome elements of 64 bits.
        Ref solutions = new_i64_array_2d(optimum->solutions.size(), genes, &data);
        for (const auto& solution : optimum->solutions) {
            QUORLANE_ENSURE(solution.size() == genes, "an optimal solution has every gene");
            std::memcpy(data, solution.data(), genes * sizeof(std::int64_t));
            data += genes;
        }
        set(dict.get(), "solutions", std::move(solutions));
    }
    set(dict.get(), "proven", from_bool(optimum->proven));
    return dict;
}

// Gives a list of M floats, or None for a point that isn't known.
template <std::size_t M>
Ref point_or_none(const std::optional<std::array<double, M>>& point) {
    if (!point) return none();
    Ref list = Ref::steal(check(PyList_New(0)));
    for (double v : *point) {
        if (PyList_Append(list.get(), from_f64(v).get()) != 0) throw PythonError{};
    }
    return list;
}

// The outermost wrapper's transform: "shift", or "matrix" and "center".
void add_wrapper(PyObject* dict, std::string_view text) {
    // The text is parsed again because the wrapper's seed and inner description are needed here.
    auto read = problems::read_problem_config(text);
    if (!read) raise_value_error(read.error());
    auto* config = std::get_if<problems::Config>(&*read);
    if (config == nullptr) return;
    auto* wrapper = std::get_if<ck::Wrapper>(&config->data);
    // A problem without a wrapper is no error: the dict simply gets none of these keys.
    if (wrapper == nullptr) return;
    // Taken before the inner description is moved out of the wrapper on the next line. The seed,
    // which the move leaves alone, is still read afterwards.
    const std::string_view kind = config->kind().record;
    auto inner = problems::build_inner_problem(std::move(*wrapper->problem), kind);
    if (!inner) raise_value_error(inner.error());
    if (kind == "Shifted") {
        // The shift is derived again from the inner problem and the seed, so both must be those of
        // the description.
        const problems::Shifted shifted = problems::Shifted::from_seed(std::move(*inner), wrapper->seed);
        set(dict, "shift", to_array(shifted.shift()));
        return;
    }
    // Whatever isn't "Shifted" is handled as a rotation from here on, so a new kind of wrapper
    // would need its own case above.
    const std::vector<double> center = problems::transform::rotation_center(**inner);
    // The centre has one value per gene and so fixes the size of the matrix: 3 genes give a 3 by 3
    // array, filled by one copy of 9 doubles.
    const std::vector<double> matrix = problems::transform::random_rotation(center.size(), wrapper->seed);
    double* data = nullptr;
    Ref array = new_f64_array_2d(center.size(), center.size(), &data);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!matrix.empty()) std::memcpy(data, matrix.data(), matrix.size() * sizeof(double));
    set(dict, "matrix", std::move(array));
    set(dict, "center", to_array(center));
}

// Called for each binary problem, and adds nothing unless the description is a knapsack's.
void add_knapsack(PyObject* dict, std::string_view text) {
    auto read = problems::read_problem_config(text);
    if (!read) raise_value_error(read.error());
    auto* config = std::get_if<problems::Config>(&*read);
    if (config == nullptr) return;
    auto knapsack = problems::build_knapsack(*config);
    // Two layers: an empty optional means another kind of problem, while a present one holds
    // either the knapsack or an error text.
    if (!knapsack) return;
    if (!*knapsack) raise_value_error(knapsack->error());
    // The builder's result is held through a more general type, and the weights, profits and
    // capacity are read from the concrete class.
    const auto* items = dynamic_cast<const problems::binary::Knapsack*>(knapsack->value().get());
    QUORLANE_ENSURE(items != nullptr, "a knapsack description builds a knapsack");
    set(dict, "weights", u64_list(items->weights()));
    set(dict, "profits", u64_list(items->profits()));
    set(dict, "capacity", from_u64(items->capacity()));
}

// Fills the dict for M objectives, all of them minimized. The optimum is None, since such a
// problem has ideal and nadir points instead.
template <std::size_t M>
void fill_multi(PyObject* dict, const problems::CheckedMultiConfig& description) {
    const problems::BuiltMultiProblem<M> built = description.build<M>();
    std::visit(
        [&](const auto& problem) {
            using P = std::remove_cvref_t<decltype(*problem)>;
            // Tells binary genomes from real ones by the problem's static type. It must be a
            // constant, because the bounds of the two have different types and only the matching
            // branch below may compile.
            constexpr bool bits = std::is_same_v<P, multi::problems::MultiProblem<Binary, M>>;
            set(dict, "name", from_string(problem->name()));
            set(dict, "genome", from_string(bits ? "binary" : "real"));
            if constexpr (bits) set(dict, "bounds", bit_bounds(problem->bounds().len()));
            else set(dict, "bounds", real_bounds(problem->bounds()));
            set(dict, "objectives", senses(M, true));
            set(dict, "constraints", from_u64(problem->constraint_count()));
            set(dict, "ideal_point", point_or_none<M>(problem->ideal_point()));
            set(dict, "nadir_point", point_or_none<M>(problem->nadir_point()));
            set(dict, "optimum", none());
            set(dict, "reference", from_string(problem->reference()));
            set(dict, "reference_url", text_or_none(problem->reference_url()));
        },
        built);
}

const Signature problem_info_sig("problem_info()", {required("problem")});

Ref problem_info_body(const Arguments& args) {
    const std::string text = args.str(0);
    Ref dict = Ref::steal(check(PyDict_New()));
    // Throws for a text that describes no valid problem, and the unfinished dict is then released
    // by its Ref.
    const problems::BuiltProblem built = described_problem(text);
    if (const auto* real = std::get_if<problems::BoxedProblem>(&built)) {
        const problems::Problem& problem = **real;
        // Kept in a local because its length is needed again below, for the zero genome and for
        // the width of the solutions.
        const Real bounds = problem.bounds();
        set(dict.get(), "name", from_string(problem.name()));
        set(dict.get(), "genome", from_string("real"));
        set(dict.get(), "bounds", real_bounds(bounds));
        set(dict.get(), "objectives", senses(1, problem.minimize()));
        set(dict.get(), "constraints",
            from_u64(constraint_count(problem.constraints(std::vector<double>(bounds.len(), 0.0)))));
        set(dict.get(), "optimum", optimum_dict(problem.optimum(), bounds.len()));
        set(dict.get(), "reference", from_string(problem.reference()));
        set(dict.get(), "reference_url", text_or_none(problem.reference_url()));
        // Runs last, adding its keys to a dict that already describes the wrapped problem as a
        // whole.
        add_wrapper(dict.get(), text);
        return dict;
    }
    if (const auto* integer = std::get_if<problems::BoxedIntegerProblem>(&built)) {
        const problems::IntegerProblem& problem = **integer;
        const Integer bounds = problem.bounds();
        // Integer bounds are gathered as 64-bit pairs, so that pair_list makes Python ints of
        // them.
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        for (const IntegerBound& bound : bounds.bounds()) pairs.emplace_back(bound.low, bound.high);
        set(dict.get(), "name", from_string(problem.name()));
        set(dict.get(), "genome", from_string("integer"));
        set(dict.get(), "bounds", pair_list(pairs));
        set(dict.get(), "objectives", senses(1, problem.minimize()));
        set(dict.get(), "constraints", from_u64(0));
        set(dict.get(), "optimum", optimum_dict(problem.optimum(), bounds.len()));
        set(dict.get(), "reference", from_string(problem.reference()));
        set(dict.get(), "reference_url", text_or_none(problem.reference_url()));
        return dict;
    }
    if (const auto* binary = std::get_if<problems::BoxedBinaryProblem>(&built)) {
        const problems::BinaryProblem& problem = **binary;
        set(dict.get(), "name", from_string(problem.name()));
        set(dict.get(), "genome", from_string("binary"));
        set(dict.get(), "bounds", bit_bounds(problem.bits()));
        set(dict.get(), "objectives", senses(1, problem.minimize()));
        set(dict.get(), "constraints", from_u64(constraint_count(problem.constraints(Binary::zeros(problem.bits())))));
        set(dict.get(), "reference", from_string(problem.reference()));
        set(dict.get(), "reference_url", text_or_none(problem.reference_url()));
        add_knapsack(dict.get(), text);
        return dict;
    }
    // The three single-objective kinds have returned by now, so only this alternative is left;
    // std::get would throw on a kind not handled above.
    const auto& multi = std::get<problems::CheckedMultiConfig>(built);
    // Turns the objective count, known only at run time, into the template argument of fill_multi.
    // The dict is filled in place, so nothing is returned from the call.
    with_objective_count(multi, [&]<std::size_t M>() { fill_multi<M>(dict.get(), multi); });
    return dict;
}

}  // namespace

QUORLANE_FUNCTION(problem_info, problem_info_sig, problem_info_body,
                  "problem_info(problem)\n--\n\n"
                  "What the problem that `problem` (JSON) describes is: a dict of its name, genome kind\n"
                  "(\"real\", \"integer\" or \"binary\"), bounds (a pair per gene, (0, 1) for a bit), objectives\n"
                  "(\"minimize\" or \"maximize\" each), number of constraints, reference and its URL; for a\n"
                  "single-objective problem its optimum, for a multi-objective one its ideal and nadir points\n"
                  "(None if unknown).");

}  // namespace quorlane::py
