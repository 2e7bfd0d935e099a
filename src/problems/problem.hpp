#pragma once
// Folder problems/ (layer 3, ingredients): the built-in single-objective problems and
// their transforms. Uses the model and the base layers; their descriptions and building
// are in problems/catalog/, above it.
//
// The interface of the built-in single-objective problems on real genomes, and the
// helpers their implementations share.
//
// Problems are immutable after construction; every operation takes the problem by
// const reference, so one problem may be evaluated from many threads at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "fitness.hpp"
#include "genome/bound.hpp"
#include "genome/real.hpp"
#include "problems/problem_records.hpp"

namespace quorlane::problems {

class Problem {
public:
    virtual ~Problem() = default;

    virtual std::string_view name() const = 0;
    virtual Real bounds() const = 0;
    virtual bool minimize() const { return true; }
    // Never fails: an invalid value or violation gives the invalid fitness (NaN, 0).
    virtual Fitness evaluate(std::span<const double> x) const = 0;
    // Built anew on each call.
    virtual std::optional<Optimum> optimum() const = 0;
    virtual std::string_view reference() const = 0;
    virtual std::optional<std::string_view> reference_url() const { return std::nullopt; }
    virtual ConstraintValues constraints(std::span<const double> x) const;
    virtual Provides provides() const { return {}; }
    // `evaluate` that also fills the extras `provides` announces; returns exactly what
    // `evaluate` returns. A problem that provides nothing uses `evaluate` here.
    virtual Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const;
    // Evaluates out.size() points stored gene by gene: gene j of point i is
    // genes[j * out.size() + i]. out[i] gets exactly the bits `evaluate` gives point i;
    // a problem whose formula can work across points in vector lanes overrides this.
    virtual void evaluate_batch(std::span<const double> genes, std::span<Fitness> out) const;

protected:
    Problem() = default;
    Problem(const Problem&) = default;
    Problem& operator=(const Problem&) = default;
};

using BoxedProblem = std::unique_ptr<Problem>;

// The common result rule: a NaN value or violation, or a negative violation, gives the
// invalid fitness (NaN, 0); otherwise both come back plus 0.0, so -0 becomes +0.
Fitness checked_fitness(double value, double violation);
// The same with violation 0.
Fitness unconstrained_fitness(double value);

// Bounds of n genes sharing one range, or of a per-gene table. Built-in ranges are
// constants, so a refusal is a broken invariant.
Real uniform_bounds(std::uint64_t n, double low, double high);
Real per_gene_bounds(std::span<const Bound> bounds);

// Stops with "{name} needs at least {minimum} dimensions, got {n}" when n < minimum.
void require_dimensions(std::string_view name, std::uint64_t minimum, std::uint64_t n);

// Checks a present gradient slice against the genome's length and zeroes it; gives the
// slice, or none when the caller wants no gradient.
std::optional<std::span<double>> prepare_gradient(std::span<const double> x, const ExtrasSlices& extras);

}  // namespace quorlane::problems
