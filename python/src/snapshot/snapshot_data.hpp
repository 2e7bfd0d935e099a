#pragma once
// Folder python/src/snapshot/ (layer 8, the module): the `Snapshot` class and the
// data it copies out of a generation. Uses the entry layer (lib/) and the core.
//
// What a Python `Snapshot` shows of a generation: a copy of the population's scores
// (or objective rows) and violations, and, unless it is a front's, a holder of the
// genomes that makes their Python form only when asked. The data holds no Python
// object, so it can be built on any thread.

#include <Python.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "individual.hpp"
#include "lib/ref.hpp"
#include "gp/primitives.hpp"
#include "neat/network/genome.hpp"
#include "snapshot/score_columns.hpp"

namespace quorlane::py::snapshot {

// The genomes of a snapshot; to_py makes a new Python value at every call (trees and
// networks bring their own holders).
class SnapshotGenomes {
public:
    virtual ~SnapshotGenomes() = default;
    virtual Ref to_py() const = 0;
};

// The list genome kinds: all genomes in one flat list of 64-bit words, genome
// after genome, shown as a two-dimensional array of rows × columns.
class FlatGenomes final : public SnapshotGenomes {
public:
    enum class Cells { i64, f64, bits };

    FlatGenomes(Cells cells, std::vector<std::uint64_t> words, std::size_t rows, std::size_t columns)
        : cells_(cells), words_(std::move(words)), rows_(rows), columns_(columns) {}

    // int64 or float64 rows of the words; bool rows unpacked from each genome's words.
    // Words that don't cut into rows of `columns` raise ValueError "genomes of
    // different lengths: {}".
    Ref to_py() const override;

private:
    Cells cells_;
    std::vector<std::uint64_t> words_;
    std::size_t rows_;
    std::size_t columns_;
};

struct SnapshotData {
    std::optional<std::size_t> objectives;  // K for objective rows; absent for scores
    std::vector<double> values;             // a score per individual, or K values each
    std::vector<double> violations;         // one per individual
    std::unique_ptr<SnapshotGenomes> genomes;
};

namespace detail {

template <class Genome>
struct Flat;

template <>
struct Flat<std::vector<std::uint64_t>> {
    static constexpr auto cells = FlatGenomes::Cells::i64;
    static std::size_t columns(const std::vector<std::uint64_t>& g) { return g.size(); }
    static void append(std::vector<std::uint64_t>& words, const std::vector<std::uint64_t>& g) {
        words.insert(words.end(), g.begin(), g.end());
    }
};

template <>
struct Flat<std::vector<std::int64_t>> {
    static constexpr auto cells = FlatGenomes::Cells::i64;
    static std::size_t columns(const std::vector<std::int64_t>& g) { return g.size(); }
    static void append(std::vector<std::uint64_t>& words, const std::vector<std::int64_t>& g) {
        for (std::int64_t gene : g) words.push_back(static_cast<std::uint64_t>(gene));
    }
};

template <>
struct Flat<std::vector<double>> {
    static constexpr auto cells = FlatGenomes::Cells::f64;
    static std::size_t columns(const std::vector<double>& g) { return g.size(); }
    static void append(std::vector<std::uint64_t>& words, const std::vector<double>& g) {
        for (double gene : g) words.push_back(std::bit_cast<std::uint64_t>(gene));
    }
};

// The genes alone: the step size never shows.
template <>
struct Flat<AdaptiveRealGenome> {
    static constexpr auto cells = FlatGenomes::Cells::f64;
    static std::size_t columns(const AdaptiveRealGenome& g) { return g.genes.size(); }
    static void append(std::vector<std::uint64_t>& words, const AdaptiveRealGenome& g) {
        Flat<std::vector<double>>::append(words, g.genes);
    }
};

template <>
struct Flat<BinaryGenome> {
    static constexpr auto cells = FlatGenomes::Cells::bits;
    static std::size_t columns(const BinaryGenome& g) { return static_cast<std::size_t>(g.len); }
    static void append(std::vector<std::uint64_t>& words, const BinaryGenome& g) {
        words.insert(words.end(), g.words.begin(), g.words.end());
    }
};

}  // namespace detail

// The genomes of the individuals, in order, in one list reserved at its final size
// once the first genome is seen.
template <class Individual>
std::unique_ptr<SnapshotGenomes> flat_genomes(std::span<const Individual> individuals) {
    using F = detail::Flat<typename Individual::Genome>;
    std::vector<std::uint64_t> words;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < individuals.size(); ++i) {
        F::append(words, individuals[i].genome);
        if (i == 0) {
            columns = F::columns(individuals[0].genome);
            words.reserve(words.size() * individuals.size());
        }
    }
    return std::make_unique<FlatGenomes>(F::cells, std::move(words), individuals.size(), columns);
}

// A single-objective population: its scores, violations and genomes.
template <class Genome>
SnapshotData from_scored(std::span<const Individual<Genome>> individuals) {
    auto [scores, violations] = scores_and_violations(individuals);
    return {std::nullopt, std::move(scores), std::move(violations), flat_genomes(individuals)};
}

// Multi-objective individuals: their objective rows, violations and, when asked
// (a population, not a front), their genomes.
template <class Genome>
SnapshotData from_individuals(std::span<const Individual<Genome, MultiFitness>> individuals, bool with_genomes,
                              std::size_t objectives) {
    auto [rows, violations] = front_rows(individuals, objectives);
    std::unique_ptr<SnapshotGenomes> genomes;
    if (with_genomes) genomes = flat_genomes(individuals);
    return {objectives, std::move(rows), std::move(violations), std::move(genomes)};
}

// A new Python `Snapshot` that owns the data, of the current call's module.
Ref into_py(SnapshotData data);
// Makes the `Snapshot` class for a module during its execution step (borrowed).
PyObject* make_snapshot_type(PyObject* module);

// A NEAT population: its genomes shown as a tuple of NeatNetwork objects
// (python/src/neat/, in the module only).
SnapshotData from_scored(std::span<const Individual<quorlane::neat::NeatNetwork>> individuals);

// Trees: their genomes shown as a tuple of Tree objects of the run's set; without a
// set, showing them raises RuntimeError (python/src/trees/, in the module only).
using TreeSet = gp::PrimitiveSet<gp::trees::Op>;
SnapshotData from_scored(std::span<const Individual<gp::Tree>> individuals, const std::optional<TreeSet>& set);
SnapshotData from_individuals(std::span<const Individual<gp::Tree, MultiFitness>> individuals, bool with_genomes,
                              const std::optional<TreeSet>& set);

}  // namespace quorlane::py::snapshot
