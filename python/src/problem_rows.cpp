/*
 * Converts what Python passes in to the library's own types: a JSON text to a built problem, and
 * rows of doubles to real, bit or integer genomes. The genomes are copies, so they do not depend
 * on the array afterwards. The first width or gene refused raises ValueError, and no partial
 * result is returned. Bit rows pass from rows_as_bit_genomes through bits_from_values to
 * gene_to_bit.
 */
#include "problem_rows.hpp"

#include <fmt/format.h>

#include "float_text.hpp"
#include "lib/convert.hpp"

namespace quorlane::py {

problems::BuiltProblem described_problem(std::string_view text) {
    auto built = problems::parse_problem(text);
    if (!built) raise_value_error(built.error());
    return std::move(*built);
}

bool gene_to_bit(std::string_view name, double x) {
    // NaN compares equal to neither value, so it ends in the error below just as 0.5 does.
    if (x == 0.0) return false;
    if (x == 1.0) return true;
    raise_value_error(fmt::format("{} takes bits, 0 or 1, as genes, not {}", name, float_display(x)));
}

BinaryGenome bits_from_values(std::string_view name, std::span<const double> values) {
    BinaryGenome genome = Binary::zeros(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (gene_to_bit(name, values[i])) genome.set(i, true);
    }
    return genome;
}

std::vector<std::vector<double>> rows_as_real_genomes(std::string_view name, std::uint64_t genes,
                                                      const ArrayView<double>& view) {
    // The width is checked even when the view has no rows.
    if (view.cols != genes) raise_value_error(fmt::format("{} takes genomes of {} genes, not {}", name, genes, view.cols));
    std::vector<std::vector<double>> rows(view.rows);
    for (std::size_t r = 0; r < view.rows; ++r) {
        rows[r].resize(view.cols);
        for (std::size_t c = 0; c < view.cols; ++c) rows[r][c] = view.at(r, c);
    }
    return rows;
}

std::vector<BinaryGenome> rows_as_bit_genomes(std::string_view name, std::uint64_t bits, const ArrayView<double>& view) {
    if (view.cols != bits) raise_value_error(fmt::format("{} takes genomes of {} bits, not {}", name, bits, view.cols));
    std::vector<BinaryGenome> rows;
    rows.reserve(view.rows);
    // One buffer serves all the rows: bits_from_values needs contiguous values, which a strided
    // view does not offer, and each pass overwrites every column.
    std::vector<double> values(view.cols);
    for (std::size_t r = 0; r < view.rows; ++r) {
        for (std::size_t c = 0; c < view.cols; ++c) values[c] = view.at(r, c);
        rows.push_back(bits_from_values(name, values));
    }
    return rows;
}

// Takes no expected gene count, so unlike the real and bit versions it passes on rows of whatever
// width the view has.
std::vector<std::vector<std::int64_t>> rows_as_integer_genomes(std::string_view name, const ArrayView<double>& view) {
    std::vector<std::vector<std::int64_t>> rows(view.rows);
    for (std::size_t r = 0; r < view.rows; ++r) {
        rows[r].reserve(view.cols);
        for (std::size_t c = 0; c < view.cols; ++c) {
            auto gene = problems::whole_number_gene(name, view.at(r, c));
            if (!gene) raise_value_error(gene.error());
            rows[r].push_back(*gene);
        }
    }
    return rows;
}

// PyTuple_Pack takes references of its own, so both arguments keep theirs until they are
// destroyed.
Ref pair_tuple(Ref first, Ref second) {
    return Ref::steal(check(PyTuple_Pack(2, first.get(), second.get())));
}

}  // namespace quorlane::py
