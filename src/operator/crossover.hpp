#pragma once
// Folder operator/ (layer 3, ingredients): crossovers, mutations, permutation
// operators and selection schemes with their settings. Uses the model and the base
// layers; never an algorithm or the engine.
//
// Crossovers of the list genomes. A crossover takes two children that enter as
// copies of two parents and recombines them in place, drawing only from the stream
// it is handed. Children of different lengths, or of another length than their
// kind, are an internal failure ("genomes of different lengths"), never an access
// outside them.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/real.hpp"
#include "operator/choice.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::op {

// Exchanges each gene with probability `rate` (0.5 from the settings).
struct UniformCrossover {
    double rate = 0.5;

    void cross(std::span<double> child1, std::span<double> child2, StreamRng& rng) const;
    void cross(std::span<std::int64_t> child1, std::span<std::int64_t> child2, StreamRng& rng) const;
    // Word by word with masks; the same positions and draws as the gene-wise walk.
    void cross(Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const;

    friend bool operator==(const UniformCrossover&, const UniformCrossover&) = default;
};

// Exchanges every other segment between up to `points` distinct cut points.
struct PointCrossover {
    std::uint64_t points = 1;

    void cross(std::span<double> child1, std::span<double> child2, StreamRng& rng) const;
    void cross(std::span<std::int64_t> child1, std::span<std::int64_t> child2, StreamRng& rng) const;
    void cross(Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const;

    friend bool operator==(const PointCrossover&, const PointCrossover&) = default;
};

// The bounded simulated binary crossover (SBX) with distribution index eta.
struct SimulatedBinaryCrossover {
    double eta = 15.0;

    void cross(const Real& kind, std::span<double> child1, std::span<double> child2, StreamRng& rng) const;

    friend bool operator==(const SimulatedBinaryCrossover&, const SimulatedBinaryCrossover&) = default;
};

// BLX-alpha: each child gene uniform on the parents' interval widened by alpha times
// its width on each side, cut to the gene's range.
struct BlendCrossover {
    double alpha = 0.5;

    void cross(const Real& kind, std::span<double> child1, std::span<double> child2, StreamRng& rng) const;

    friend bool operator==(const BlendCrossover&, const BlendCrossover&) = default;
};

// Weighted means of the parents, with the given weight or one drawn per crossing.
struct ArithmeticCrossover {
    std::optional<double> weight;

    void cross(const Real& kind, std::span<double> child1, std::span<double> child2, StreamRng& rng) const;

    friend bool operator==(const ArithmeticCrossover&, const ArithmeticCrossover&) = default;
};

// Leaves both children as they are and draws nothing.
struct NoCrossover {
    friend bool operator==(const NoCrossover&, const NoCrossover&) = default;
};

// The crossover of real genomes chosen in the settings.
class RealCrossover {
public:
    using Operator = std::variant<SimulatedBinaryCrossover, BlendCrossover, ArithmeticCrossover, UniformCrossover,
                                  PointCrossover, NoCrossover>;

    explicit RealCrossover(Operator op) : op_(op) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    RealCrossover() = default;
    static Built<RealCrossover> from_settings(const CrossoverSettings& settings);

    const Operator& op() const { return op_; }
    bool recombines() const { return !std::holds_alternative<NoCrossover>(op_); }

    void cross(const Real& kind, Real::Genome& child1, Real::Genome& child2, StreamRng& rng) const;

    friend bool operator==(const RealCrossover&, const RealCrossover&) = default;

private:
    Operator op_;
};

// The crossover of binary, integer and adaptive real genomes chosen in the settings.
// Adaptive real children exchange genes only and keep their own step sizes.
class ListCrossover {
public:
    using Operator = std::variant<UniformCrossover, PointCrossover, NoCrossover>;

    explicit ListCrossover(Operator op) : op_(op) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    ListCrossover() = default;
    // genome names the genome kind in the refusal text ("binary", "integer",
    // "adaptive real").
    static Built<ListCrossover> from_settings(const CrossoverSettings& settings, std::string_view genome);

    const Operator& op() const { return op_; }
    bool recombines() const { return !std::holds_alternative<NoCrossover>(op_); }

    void cross(const Binary& kind, Binary::Genome& child1, Binary::Genome& child2, StreamRng& rng) const;
    void cross(const Integer& kind, Integer::Genome& child1, Integer::Genome& child2, StreamRng& rng) const;
    void cross(const AdaptiveReal& kind, AdaptiveReal::Genome& child1, AdaptiveReal::Genome& child2,
               StreamRng& rng) const;

    friend bool operator==(const ListCrossover&, const ListCrossover&) = default;

private:
    Operator op_;
};

// p^y as exp(y ln p), with y = 1 giving p itself and p = 0 giving +inf, 1 or 0 for a
// negative, zero or positive y.
double sbx_power(double p, double y);

}  // namespace quorlane::op
