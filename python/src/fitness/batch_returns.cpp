/*
 * Turns what a batch fitness call returned into one outcome per genome. Both parsers first split
 * the pair with extract_batch_tuple, then read the second item as violations or gradients where it
 * is wanted. Counts and shapes are compared before anything is indexed, so a wrong length raises
 * instead of reading past an array.
 */
#include "fitness/batch_returns.hpp"

#include <fmt/format.h>

#include "lib/convert.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::fitness {
namespace {

void check_count(std::size_t returned, std::size_t genomes) {
    if (returned != genomes)
        raise_value_error(
            fmt::format("the batch fitness function returned {} scores for {} genomes", returned, genomes));
}

std::vector<FitnessOutcome> scores_of(const ArrayView<double>& scores) {
    std::vector<FitnessOutcome> outcomes;
    outcomes.reserve(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) outcomes.push_back(FitnessOutcome::score(scores[i]));
    return outcomes;
}

}  // namespace

std::pair<ArrayView<double>, Ref> extract_batch_tuple(PyObject* returned) {
    const std::vector<PyObject*> items = tuple_items(returned, 2, "tuple");
    ArrayView<double> scores = f64_array(items[0], 1);
    // Takes a reference of its own, so the item stays valid apart from the tuple.
    return {std::move(scores), Ref::borrow(items[1])};
}

std::vector<FitnessOutcome> parse_batch_scores(PyObject* returned, std::size_t genomes) {
    auto [scores, second] = extract_batch_tuple(returned);
    std::optional<ArrayView<double>> violations;
    // Converted before either count is compared, so violations of a wrong type are reported ahead
    // of a wrong number of scores.
    if (second.get() != Py_None) violations = f64_array(second.get(), 1);
    check_count(scores.size(), genomes);
    if (!violations) return scores_of(scores);
    check_count(violations->size(), genomes);
    std::vector<FitnessOutcome> outcomes;
    outcomes.reserve(genomes);
    for (std::size_t i = 0; i < genomes; ++i)
        outcomes.push_back(FitnessOutcome::constrained(scores[i], (*violations)[i]));
    return outcomes;
}

std::vector<FitnessOutcome> parse_batch_tuple(PyObject* returned, std::size_t genomes,
                                              std::optional<std::span<double>> gradients) {
    auto [scores, second] = extract_batch_tuple(returned);
    check_count(scores.size(), genomes);
    if (gradients) extract_gradients(second.get(), *gradients, genomes);
    return scores_of(scores);
}

void extract_gradients(PyObject* returned, std::span<double> buffer, std::size_t genomes) {
    const ArrayView<double> array = f64_array(returned, 2);
    // A buffer of 12 values for 3 genomes means 4 genes each; the test for zero avoids a division
    // by zero.
    const std::size_t genes = genomes == 0 ? 0 : buffer.size() / genomes;
    // The whole shape is checked first, so a mismatch leaves the buffer untouched.
    if (array.rows != genomes || array.cols != genes)
        raise_value_error(fmt::format("the gradients have shape ({}, {}), for {} genomes of {} genes", array.rows,
                                      array.cols, genomes, genes));
    // With 4 genes, row 2, column 1 goes to 2 * 4 + 1 = 9.
    for (std::size_t r = 0; r < genomes; ++r)
        for (std::size_t c = 0; c < genes; ++c) buffer[r * genes + c] = array.at(r, c);
}

}  // namespace quorlane::py::fitness
