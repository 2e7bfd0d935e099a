/*
 * Copies genomes into the cells of NumPy arrays. A Row specialization per genome kind gives the
 * element type, the cell type, the row's length and the copy into raw cells, and the templates for
 * one genome, a batch and a refill reach a genome through it alone. batch_array makes a matrix and
 * fills it row by row, while fill_spare writes the same rows into an array handed in. Bit strings
 * go from packed words to a byte per bit through a table built at compile time.
 */
#include "genes/genome_arrays.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "genes/shape_error.hpp"
#include "lib/array.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::genes {
namespace {

// Entry k: byte j holds bit j of k.
constexpr std::array<std::array<std::uint8_t, 8>, 256> unpack_table = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    // For k = 5, binary 101, the entry is 1, 0, 1, 0, 0, 0, 0, 0: the lowest bit comes first.
    for (std::size_t k = 0; k < 256; ++k)
        for (std::size_t j = 0; j < 8; ++j) table[k][j] = static_cast<std::uint8_t>((k >> j) & 1);
    return table;
}();

// What a row of each genome kind holds.
template <class Genome>
struct Row;

template <>
struct Row<BinaryGenome> {
    static constexpr Element element = Element::boolean;
    using Cell = std::uint8_t;
    // Counted in bits, not words: a genome of 70 bits has 70 columns.
    static std::size_t length(const BinaryGenome& g) { return static_cast<std::size_t>(g.len); }
    // Zeroed first: a row never keeps bytes of an earlier generation.
    static void write(const BinaryGenome& g, Cell* out) {
        std::memset(out, 0, static_cast<std::size_t>(g.len));
        // unpack_bits stops where the words end, so with len 70 and a single word, bytes 64 to 69
        // keep the zeros set above.
        unpack_bits(g.words.data(), g.words.size(), out, static_cast<std::size_t>(g.len));
    }
};

template <>
struct Row<std::vector<std::uint64_t>> {
    static constexpr Element element = Element::i64;
    using Cell = std::int64_t;
    static std::size_t length(const std::vector<std::uint64_t>& g) { return g.size(); }
    // The positions' bits read as signed values.
    static void write(const std::vector<std::uint64_t>& g, Cell* out) {
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes. A value of 2^63 or more would come out negative.
        if (!g.empty()) std::memcpy(out, g.data(), g.size() * sizeof(Cell));
    }
};

template <>
struct Row<std::vector<std::int64_t>> {
    static constexpr Element element = Element::i64;
    using Cell = std::int64_t;
    static std::size_t length(const std::vector<std::int64_t>& g) { return g.size(); }
    static void write(const std::vector<std::int64_t>& g, Cell* out) {
        if (!g.empty()) std::memcpy(out, g.data(), g.size() * sizeof(Cell));
    }
};

template <>
struct Row<std::vector<double>> {
    static constexpr Element element = Element::f64;
    using Cell = double;
    static std::size_t length(const std::vector<double>& g) { return g.size(); }
    static void write(const std::vector<double>& g, Cell* out) {
        if (!g.empty()) std::memcpy(out, g.data(), g.size() * sizeof(Cell));
    }
};

template <>
struct Row<AdaptiveRealGenome> {
    static constexpr Element element = Element::f64;
    using Cell = double;
    static std::size_t length(const AdaptiveRealGenome& g) { return g.genes.size(); }
    static void write(const AdaptiveRealGenome& g, Cell* out) { Row<std::vector<double>>::write(g.genes, out); }
};

template <class Cell>
Ref new_matrix(Element element, std::size_t rows, std::size_t cols, Cell** data) {
    // Cell picks the maker at compile time. Any cell type other than double and int64 falls
    // through to the bool array, so a new kind with another cell type needs its own branch here.
    if constexpr (std::is_same_v<Cell, double>) {
        return new_f64_array_2d(rows, cols, data);
    } else if constexpr (std::is_same_v<Cell, std::int64_t>) {
        return new_i64_array_2d(rows, cols, data);
    } else {
        (void)element;
        // The maker hands out a bool pointer, but rows are written as bytes. The cast works
        // because a byte type may alias bool storage, and the writer stores just 0 or 1.
        bool* bytes = nullptr;
        Ref out = new_bool_array_2d(rows, cols, &bytes);
        *data = reinterpret_cast<std::uint8_t*>(bytes);
        return out;
    }
}

template <class Genome>
Ref one_genome(const Genome& genome) {
    using R = Row<Genome>;
    typename R::Cell* data = nullptr;
    const std::size_t n = R::length(genome);
    Ref out;
    if constexpr (std::is_same_v<typename R::Cell, double>) {
        out = new_f64_array(n, &data);
    } else if constexpr (std::is_same_v<typename R::Cell, std::int64_t>) {
        out = new_i64_array(n, &data);
    } else {
        bool* bytes = nullptr;
        out = new_bool_array(n, &bytes);
        data = reinterpret_cast<std::uint8_t*>(bytes);
    }
    // An empty genome gives an array of length 0, and its data pointer isn't touched.
    if (n > 0) R::write(genome, data);
    return out;
}

}  // namespace

void unpack_bits(const std::uint64_t* words, std::size_t word_count, std::uint8_t* out, std::size_t bits) {
    const std::size_t whole = bits / 64;
    // For 130 bits in three words, whole and full are both 2, and the tail writes bytes 128 and
    // 129 from the third word. With one word given, full is 1 and the tail is skipped.
    const std::size_t full = whole < word_count ? whole : word_count;
    for (std::size_t w = 0; w < full; ++w) {
        const std::uint64_t word = words[w];
        // Bytes are taken by shifting, not by reading the word's memory, so the order is the same
        // on little-endian and big-endian machines.
        for (std::size_t b = 0; b < 8; ++b)
            std::memcpy(out + 64 * w + 8 * b, unpack_table[(word >> (8 * b)) & 0xff].data(), 8);
    }
    // The first test keeps words[whole] inside the words given; the second skips the tail when
    // bits is a multiple of 64.
    if (whole < word_count && bits % 64 != 0) {
        const std::uint64_t word = words[whole];
        for (std::size_t j = 0; j < bits % 64; ++j) out[64 * whole + j] = static_cast<std::uint8_t>((word >> j) & 1);
    }
}

Ref binary_genome_array(const BinaryGenome& genome) { return one_genome(genome); }
// Takes a span, so positions that aren't held in a vector can be passed as well; the vector
// overload of genome_array ends up here too.
Ref word_genome_array(std::span<const std::uint64_t> genome) {
    std::int64_t* data = nullptr;
    Ref out = new_i64_array(genome.size(), &data);
    if (!genome.empty()) std::memcpy(data, genome.data(), genome.size() * sizeof(std::int64_t));
    return out;
}
Ref genome_array(const BinaryGenome& genome) { return one_genome(genome); }
Ref genome_array(const std::vector<std::uint64_t>& genome) { return word_genome_array(genome); }
Ref genome_array(const std::vector<std::int64_t>& genome) { return one_genome(genome); }
Ref genome_array(const std::vector<double>& genome) { return one_genome(genome); }
Ref genome_array(const AdaptiveRealGenome& genome) { return one_genome(genome); }

template <class Genome>
Ref batch_array(std::span<const Genome* const> genomes) {
    using R = Row<Genome>;
    const std::size_t rows = genomes.size();
    // No genomes give a 0 by 0 array, and genomes[0] isn't read.
    const std::size_t cols = rows == 0 ? 0 : R::length(*genomes[0]);
    // The lengths are added up before anything is made, so that a misfit is told
    // apart as too many or too few values, as a flat buffer cut into rows would be.
    std::size_t total = 0;
    for (const Genome* genome : genomes) total += R::length(*genome);
    // Tested by division because the product itself could wrap around. The test for zero columns
    // comes first to avoid dividing by zero.
    if (cols != 0 && rows > std::numeric_limits<std::size_t>::max() / cols)
        raise_value_error(different_lengths(ShapeMismatch::overflow));
    if (total > rows * cols) raise_value_error(different_lengths(ShapeMismatch::too_many));
    if (total < rows * cols) raise_value_error(different_lengths(ShapeMismatch::too_few));
    typename R::Cell* data = nullptr;
    Ref out = new_matrix(R::element, rows, cols, &data);
    for (std::size_t i = 0; i < rows; ++i) R::write(*genomes[i], data + i * cols);
    return out;
}

Ref binary_array(std::span<const BinaryGenome* const> genomes) { return batch_array<BinaryGenome>(genomes); }

template <class Genome>
bool fill_spare(PyObject* spare, std::span<const Genome* const> genomes) {
    using R = Row<Genome>;
    if (genomes.empty()) return false;
    const std::size_t cols = R::length(*genomes[0]);
    // Zero columns are refused as well, which leaves the empty shapes to batch_array.
    if (cols == 0) return false;
    // Every row must fit exactly before the first write, so that a refusal leaves
    // the array as it was and the caller's new array reports the misfit.
    for (const Genome* genome : genomes)
        if (R::length(*genome) != cols) return false;
    // This call is told the element type and shape that the writes below rely on: the cast to Cell
    // and the step of cols cells per row hold just for such an array.
    void* raw = writable_rows(spare, R::element, genomes.size(), cols);
    if (raw == nullptr) return false;
    auto* data = static_cast<typename R::Cell*>(raw);
    for (std::size_t i = 0; i < genomes.size(); ++i) R::write(*genomes[i], data + i * cols);
    return true;
}

// The header declares these instantiations extern and the template bodies are here, so a new
// genome kind has to be added to both lists, or its callers won't link.
#define QUORLANE_GENOME_ARRAYS(Genome)                                                              \
    template Ref batch_array<Genome>(std::span<const Genome* const>);                               \
    template bool fill_spare<Genome>(PyObject*, std::span<const Genome* const>);
QUORLANE_GENOME_ARRAYS(BinaryGenome)
QUORLANE_GENOME_ARRAYS(std::vector<std::uint64_t>)
QUORLANE_GENOME_ARRAYS(std::vector<std::int64_t>)
QUORLANE_GENOME_ARRAYS(std::vector<double>)
QUORLANE_GENOME_ARRAYS(AdaptiveRealGenome)
#undef QUORLANE_GENOME_ARRAYS

}  // namespace quorlane::py::genes
