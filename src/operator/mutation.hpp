#pragma once
// Mutations of the list genomes: bit flips, the uniform reset, Gaussian and
// polynomial steps, and the self-adaptive mutation that evolves its own step size.
// Each changes one genome in place and draws only from the stream it is handed.
// The mutations touch eligible genes only: every bit of a binary genome, the free
// genes of the other kinds. A genome that does not have its kind's length is an
// internal failure, never an access outside it.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/bound.hpp"
#include "genome/integer.hpp"
#include "genome/real.hpp"
#include "operator/rate.hpp"
#include "operator/choice.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::op {

// Flips the chosen bits of a binary genome.
class BitFlip {
public:
    explicit BitFlip(MutationAmount amount) : amount_(amount) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    BitFlip() = default;
    // From the settings of a binary genome's mutation.
    static Built<BitFlip> create(const MutateSettings& settings);

    const MutationAmount& amount() const { return amount_; }

    void mutate(Binary::Genome& genome, StreamRng& rng) const;
    void mutate(const Binary& kind, Binary::Genome& genome, StreamRng& rng) const;

    friend bool operator==(const BitFlip&, const BitFlip&) = default;

private:
    MutationAmount amount_;
};

// Draws each chosen gene anew within its bound, always a different value.
class UniformMutation {
public:
    explicit UniformMutation(MutationAmount amount) : amount_(amount) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    UniformMutation() = default;
    // From the settings of an integer genome's mutation.
    static Built<UniformMutation> create(const MutateSettings& settings);

    const MutationAmount& amount() const { return amount_; }

    void mutate(const Integer& kind, Integer::Genome& genome, StreamRng& rng) const;
    void mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const;

    // The uniform reset of one real gene: up to 64 uniform draws for a value other
    // than x, then the bound's end that x is not at. Also the fallback of the
    // Gaussian, polynomial and self-adaptive mutations.
    static double mutate_gene(Bound bound, double x, StreamRng& rng);

    friend bool operator==(const UniformMutation&, const UniformMutation&) = default;

private:
    MutationAmount amount_;
};

// Adds a normal step of sigma times the range width, folded back into the range.
class GaussianMutation {
public:
    GaussianMutation(MutationAmount amount, double sigma) : amount_(amount), sigma_(sigma) {}

    const MutationAmount& amount() const { return amount_; }
    double sigma() const { return sigma_; }

    void mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const;
    double mutate_gene(Bound bound, double x, StreamRng& rng) const;

    friend bool operator==(const GaussianMutation&, const GaussianMutation&) = default;

private:
    MutationAmount amount_;
    double sigma_;
};

// The bounded polynomial mutation with distribution index eta, redrawn while it
// leaves the gene unchanged.
class PolynomialMutation {
public:
    PolynomialMutation(MutationAmount amount, double eta) : amount_(amount), eta_(eta) {}

    const MutationAmount& amount() const { return amount_; }
    double eta() const { return eta_; }

    void mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const;
    double mutate_gene(Bound bound, double x, StreamRng& rng) const;

    friend bool operator==(const PolynomialMutation&, const PolynomialMutation&) = default;

private:
    MutationAmount amount_;
    double eta_;
};

// The mutation of real genomes chosen in the settings.
class RealMutation {
public:
    using Operator = std::variant<PolynomialMutation, GaussianMutation, UniformMutation>;

    explicit RealMutation(Operator op) : op_(op) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    RealMutation() : op_(UniformMutation()) {}
    static Built<RealMutation> create(const MutateSettings& settings);

    const Operator& op() const { return op_; }
    void mutate(const Real& kind, Real::Genome& genome, StreamRng& rng) const;

    friend bool operator==(const RealMutation&, const RealMutation&) = default;

private:
    Operator op_;
};

// Adapts the genome's step size by a log-normal factor, then moves every free gene
// by a normal step of that size times its range width; at least one gene changes.
class SelfAdaptiveMutation {
public:
    static constexpr double max_step = 10.0;
    static constexpr double default_min_step = 1e-12;

    SelfAdaptiveMutation(std::optional<double> learning_rate, double min_step)
        : learning_rate_(learning_rate), min_step_(min_step) {}
    // Only a place that a checkpoint reader fills; a run never starts from one.
    SelfAdaptiveMutation() : min_step_(default_min_step) {}
    static Built<SelfAdaptiveMutation> create(const MutateSettings& settings);

    const std::optional<double>& learning_rate() const { return learning_rate_; }
    double min_step() const { return min_step_; }

    void mutate(const AdaptiveReal& kind, AdaptiveReal::Genome& genome, StreamRng& rng) const;

    friend bool operator==(const SelfAdaptiveMutation&, const SelfAdaptiveMutation&) = default;

private:
    std::optional<double> learning_rate_;
    double min_step_;
};

// The fold of a value outside [low, high] back into it, reflecting at both ends as
// often as needed; none when the value is too far out to place (t not finite).
std::optional<double> fold_into(Bound bound, double y);

}  // namespace quorlane::op
