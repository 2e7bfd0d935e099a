/*
 * Turns what Python returned for a value with extras into an outcome, and copies those extras into
 * the engine's buffers. In each checked parser, the plain parser of returns.hpp reads the tuple
 * first, then constraint values are counted where there are any, then the requested buffers are
 * filled. An array's size is compared before its first element is written, so a refused array
 * leaves its own buffer as it was, while buffers filled earlier in the same call keep their new
 * values.
 */
#include "fitness/extras_returns.hpp"

#include <fmt/format.h>

#include "fitness/returns.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::fitness {
namespace {

void check_constraint_count(std::size_t returned, std::uint64_t constraint_count) {
    if (returned != constraint_count)
        raise_value_error(fmt::format("the fitness function returns {} constraint values, for {} constraints",
                                      returned, constraint_count));
}

}  // namespace

void check_extra_length(std::string_view label, std::span<double> buffer, const ArrayView<double>& array) {
    if (array.size() != buffer.size())
        raise_value_error(fmt::format("{} has {} values, for {}", label, array.size(), buffer.size()));
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = array[i];
}

void parse_jacobian(std::span<double> buffer, const ArrayView<double>& array) {
    // Only the total is compared, so 2 x 3 and 3 x 2 both fit a buffer of 6;
    // parse_value_gradient_constraints_checked settles the shape before it calls here.
    if (array.rows * array.cols != buffer.size())
        raise_value_error(fmt::format("the jacobian has {} values, for {}", array.rows * array.cols, buffer.size()));
    // The buffer is row-major: with 3 columns, entry (1, 2) goes to index 1 * 3 + 2 = 5.
    for (std::size_t i = 0; i < array.rows; ++i)
        for (std::size_t j = 0; j < array.cols; ++j) buffer[i * array.cols + j] = array.at(i, j);
}

void extract_gradient(PyObject* returned, std::span<double> gradient) {
    const ArrayView<double> array = f64_array(returned, 1);
    if (array.size() != gradient.size())
        raise_value_error(fmt::format("the gradient has {} values, for {} genes", array.size(), gradient.size()));
    for (std::size_t i = 0; i < gradient.size(); ++i) gradient[i] = array[i];
}

FitnessOutcome parse_value_constraints_checked(PyObject* returned, std::uint64_t constraint_count,
                                               std::optional<std::span<double>> constraints) {
    const FitnessOutcome outcome = parse_value_constraints(returned, constraint_count);
    const ArrayView<double> values = f64_array(PyTuple_GetItem(returned, 1), 1);
    // The count is checked even when no buffer was asked for, so a wrong number of values is
    // refused either way.
    check_constraint_count(values.size(), constraint_count);
    if (constraints) check_extra_length("the constraint values", *constraints, values);
    return outcome;
}

FitnessOutcome parse_value_gradient_checked(PyObject* returned, std::optional<std::span<double>> gradient) {
    const FitnessOutcome outcome = parse_value_gradient(returned, 0);
    if (gradient) extract_gradient(PyTuple_GetItem(returned, 1), *gradient);
    return outcome;
}

FitnessOutcome parse_value_gradient_constraints_checked(PyObject* returned, std::uint64_t constraint_count,
                                                        const Extras& extras) {
    const FitnessOutcome outcome = parse_value_gradient_constraints(returned, constraint_count);
    const ArrayView<double> values = f64_array(PyTuple_GetItem(returned, 2), 1);
    const std::size_t k = values.size();
    check_constraint_count(k, constraint_count);
    if (extras.gradient)
        check_extra_length("the gradient", *extras.gradient, f64_array(PyTuple_GetItem(returned, 1), 1));
    if (extras.constraints) check_extra_length("the constraint values", *extras.constraints, values);
    if (extras.jacobian) {
        const ArrayView<double> jacobian = f64_array(PyTuple_GetItem(returned, 3), 2);
        const std::size_t length = extras.jacobian->size();
        // The gene count follows from the buffer: 12 entries for k = 3 constraints mean 4 genes.
        // Testing k first avoids a division by zero.
        const std::size_t genes = k == 0 ? length : length / k;
        // Rows and columns are compared separately because a 4 x 3 array also has 12 entries and
        // would land in the wrong places. A remainder lost in the division is caught by
        // parse_jacobian's comparison of totals.
        if (jacobian.rows != k || jacobian.cols != genes)
            raise_value_error(fmt::format("the jacobian has shape ({}, {}), for {} constraints of {} genes",
                                          jacobian.rows, jacobian.cols, k, genes));
        parse_jacobian(*extras.jacobian, jacobian);
    }
    return outcome;
}

}  // namespace quorlane::py::fitness
