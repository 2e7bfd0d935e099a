#pragma once
// The differential-evolution crossover of MOEA/D over real genomes: the child starts
// as a copy of its subproblem's own member x1, and every gene the crossover
// probability chooses becomes x1 + F·(x2 − x3), repaired into its bound when it falls
// outside. No gene is forced: when none is chosen the child is x1 unchanged.

#include <cstdint>
#include <span>

#include "error.hpp"
#include "genome/bound.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::moead {

// How a mutant gene outside its bound is brought back; the code is its saved form.
enum class DeRepair : std::uint8_t {
    Bounce,  // between the violated bound and the base gene
    Random,  // anywhere in the bound
};

// What one crossover call reads and writes. Every list has the child's length.
struct MutantContext {
    const Bounds& bounds;
    std::span<const double> base;  // x1, the subproblem's own member
    std::span<const double> r2;
    std::span<const double> r3;
    std::span<double> child;  // on entry a copy of base
};

struct DifferentialEvolutionCrossover {
    double f = 0.5;
    double cr = 1.0;
    op::RateSampler cr_sampler = op::RateSampler::create(1.0);
    DeRepair repair = DeRepair::Bounce;

    // F in (0, 2] and CR in [0, 1], NaN refused; the refusals name de_f and de_cr.
    static Result<DifferentialEvolutionCrossover> create(double f, double cr, DeRepair repair);

    // Always counts as recombining.
    static constexpr bool recombines() { return true; }

    // The genes CR chooses among 0 .. n - 1, in increasing order, each through
    // mutant_gene; a gene's repair draw follows its selection draw.
    void crossover(StreamRng& rng, std::uint64_t n, MutantContext& context) const;
    // Gene i's mutant, repaired with one uniform draw when outside its bound.
    void mutant_gene(MutantContext& context, StreamRng& rng, std::uint64_t i) const;
    // A mutant v outside [low, high] brought back with the uniform u in [0, 1), for a
    // base gene inside the bound.
    static double repaired(double v, double low, double high, double base, double u, DeRepair repair);

    friend bool operator==(const DifferentialEvolutionCrossover&, const DifferentialEvolutionCrossover&) = default;
};

}  // namespace quorlane::multi::moead
