/*
 * Supplies the default behaviour of a Problem and the checks its implementations share. Single
 * evaluation is left to the derived class, and the batch and extras versions fall back on it. Raw
 * values become a Fitness through one rule, while bad bounds, dimensions or gradient sizes stop
 * the program as broken invariants.
 */
#include "problems/problem.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "internal_failure.hpp"

namespace quorlane::problems {

ConstraintValues Problem::constraints(std::span<const double>) const { return {}; }

// Ignores the extras, so a problem that announces any must override this.
Fitness Problem::evaluate_with(std::span<const double> x, const ExtrasSlices&) const { return evaluate(x); }

void Problem::evaluate_batch(std::span<const double> genes, std::span<Fitness> out) const {
    const std::size_t count = out.size();
    // Returning here also keeps the remainder and division below from dividing by zero.
    if (count == 0) return;
    QUORLANE_ENSURE(genes.size() % count == 0, "a batch holds every gene of every point");
    const std::size_t n = genes.size() / count;
    std::vector<double> point(n);
    for (std::size_t i = 0; i < count; ++i) {
        // Gathers one point from the gene-by-gene layout: with 3 points of 2 genes, point 1 reads
        // genes[1] and genes[4].
        for (std::size_t j = 0; j < n; ++j) point[j] = genes[j * count + i];
        out[i] = evaluate(point);
    }
}

Fitness checked_fitness(double value, double violation) {
    // The checked constructor's error is discarded: problems report no errors.
    auto checked = Fitness::create(value, violation);
    return checked ? *checked : Fitness::invalid();
}

Fitness unconstrained_fitness(double value) { return checked_fitness(value, 0.0); }

Real uniform_bounds(std::uint64_t n, double low, double high) {
    auto real = Real::create(Bound{low, high}, n);
    QUORLANE_ENSURE(real.has_value(), "valid bounds");
    return std::move(*real);
}

Real per_gene_bounds(std::span<const Bound> bounds) {
    auto real = Real::create(bounds);
    QUORLANE_ENSURE(real.has_value(), "valid bounds");
    return std::move(*real);
}

void require_dimensions(std::string_view name, std::uint64_t minimum, std::uint64_t n) {
    if (n < minimum) internal_failure(fmt::format("{} needs at least {} dimensions, got {}", name, minimum, n));
}

std::optional<std::span<double>> prepare_gradient(std::span<const double> x, const ExtrasSlices& extras) {
    if (!extras.gradient) return std::nullopt;
    std::span<double> gradient = *extras.gradient;
    if (gradient.size() != x.size()) {
        internal_failure(fmt::format("a gradient has a value per gene: the slice has {} values, the genome {} genes",
                                     gradient.size(), x.size()));
    }
    // Formulas that add term by term rely on this; old values would otherwise leak into the
    // result.
    std::fill(gradient.begin(), gradient.end(), 0.0);
    return gradient;
}

}  // namespace quorlane::problems
