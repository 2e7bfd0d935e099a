#pragma once
// The data behind a Python `Snapshot`: the individuals of one generation, their
// scores and violations, and their genomes kept flat until Python asks for them.
// The data holds no Python object, so it can be built on any thread; the Python
// values are made by the class's methods.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "individual.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {

// The genomes of a snapshot, converted to their Python form on request.
class GenomeRows {
public:
    virtual ~GenomeRows() = default;
    virtual Ref to_py() const = 0;
};

// Real genes of every genome, one after the other; given as a 2-D float64 array.
class FloatRows final : public GenomeRows {
public:
    FloatRows(std::vector<double> flat, std::uint64_t rows, std::uint64_t cols)
        : flat_(std::move(flat)), rows_(rows), cols_(cols) {}
    Ref to_py() const override;

private:
    std::vector<double> flat_;
    std::uint64_t rows_;
    std::uint64_t cols_;
};

struct SnapshotData {
    std::vector<double> values;      // one score per individual
    std::vector<double> violations;  // one per individual
    std::unique_ptr<GenomeRows> genomes;
};

// Scores and violations of single-objective individuals: an individual without a
// fitness, or whose value is NaN, shows NaN in both.
template <class Genome>
void scores_and_violations(std::span<const Individual<Genome>> individuals, std::vector<double>& scores,
                           std::vector<double>& violations) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    scores.reserve(individuals.size());
    violations.reserve(individuals.size());
    for (const Individual<Genome>& member : individuals) {
        const bool valid = member.fitness && !std::isnan(member.fitness->value);
        scores.push_back(valid ? member.fitness->value : nan);
        violations.push_back(valid ? member.fitness->violation : nan);
    }
}

// A population of real genomes with its genomes.
inline SnapshotData snapshot_from_scored(std::span<const Individual<std::vector<double>>> individuals) {
    SnapshotData data;
    scores_and_violations(individuals, data.values, data.violations);
    std::vector<double> flat;
    const std::uint64_t cols = individuals.empty() ? 0 : individuals.front().genome.size();
    flat.reserve(individuals.size() * cols);
    for (const auto& member : individuals) flat.insert(flat.end(), member.genome.begin(), member.genome.end());
    data.genomes = std::make_unique<FloatRows>(std::move(flat), individuals.size(), cols);
    return data;
}

// A new Python `Snapshot` owning the data.
Ref snapshot_into_py(SnapshotData data);

}  // namespace quorlane::py::fitness
