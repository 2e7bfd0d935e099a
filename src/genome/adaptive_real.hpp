#pragma once
// Real vectors that carry their own mutation step size, which the self-adaptive
// mutation changes and the offspring inherit.

#include <vector>

#include "error.hpp"
#include "genome/real.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane {

struct AdaptiveRealGenome {
    std::vector<double> genes;  // one per gene, each within its bound
    double step = 0;            // the genome's own mutation step size

    friend bool operator==(const AdaptiveRealGenome&, const AdaptiveRealGenome&) = default;
};

class AdaptiveReal {
public:
    // No genes yet: only a place that a checkpoint reader fills; a run never starts from one.
    AdaptiveReal() : initial_step_(0) {}

    using Genome = AdaptiveRealGenome;

    // The same as check_initial_step.
    static Result<AdaptiveReal> create(Real real, double initial_step);

    const Real& real() const { return real_; }
    double initial_step() const { return initial_step_; }
    std::size_t len() const { return real_.len(); }

    // The genes as the Real draws them, the step the initial step.
    Genome random_genome(StreamRng& rng) const;
    // A genome from outside: its genes as Real checks them, and a step the mutation
    // can work with (positive and finite).
    Status check_genome(const AdaptiveRealGenome& genome) const;

    friend bool operator==(const AdaptiveReal&, const AdaptiveReal&) = default;

private:
    friend Result<AdaptiveReal> check_initial_step(Real real, double initial_step);
    AdaptiveReal(Real real, double initial_step) : real_(std::move(real)), initial_step_(initial_step) {}

    Real real_;
    double initial_step_;
};

// The step must be greater than 0 and finite (positive subnormals pass); refused for
// `initial_step`.
Result<AdaptiveReal> check_initial_step(Real real, double initial_step);

}  // namespace quorlane
