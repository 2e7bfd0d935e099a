#pragma once
// The subproblem of one MMA step and its dual solver. At the current point x the
// objective and each constraint are replaced by separable convex approximations with
// poles at the moving asymptotes; the subproblem (with an elastic variable of linear
// cost c and quadratic cost ½ per constraint) is solved through its concave dual over
// the multipliers by a projected Newton method with a safeguarded line search.
//
// One dual evaluation is one pass over the genes, n·(m+1)² work at most, in fixed
// chunks of 4096 genes whose partial sums are reduced in chunk order, so that the
// result is the same whether the chunks run on the worker pool or one after another.
//
// K. Svanberg, "The method of moving asymptotes — a new method for structural
// optimization", 1987; K. Svanberg, "A class of globally convergent optimization
// methods based on conservative convex separable approximations", 2002.

#include <cstddef>
#include <span>
#include <vector>

namespace quorlane::algorithm::mma {

inline constexpr std::size_t chunk_genes = 4096;

// The dual at one set of multipliers: value W, gradient g, the magnitudes s of the
// terms of each gradient component, and the Hessian H (m×m, row-major).
struct DualValue {
    double value = 0.0;
    std::vector<double> gradient, scale, hessian;
    void resize(std::size_t m);
};

// Scratch storage of the solver; it keeps its storage between asks and only grows.
struct DualWorkspace {
    DualValue current, trial, best;
    std::vector<double> reduced, rhs, direction, trial_multipliers, best_multipliers, partial, pairs, t, terms;
    std::vector<std::size_t> free;
    void resize(std::size_t m);
};

// What one solve reads: borrowed from the state, nothing copied.
struct MmaSubproblem {
    std::span<const double> x, lower, upper;  // the point and the asymptotes
    std::span<const double> low, high;        // the bounds
    std::span<const double> gradient;         // n
    std::span<const double> jacobian;         // m·n
    std::span<const double> values;           // m+1
    std::span<const double> rho;              // m+1
    double move = 0.5;                        // move_limit · move_scale
    double cost = 1000.0;                     // constraint_cost
    bool parallel_sums = false;
    std::span<const double> terms;  // 5 per gene: a, b, α−x, β−x, w (see gene_terms)

    std::size_t n() const { return x.size(); }
    std::size_t m() const { return values.size() - 1; }
    std::size_t chunks() const { return (n() + chunk_genes - 1) / chunk_genes; }

    // The per-gene terms, 5n values, into out.
    void gene_terms(std::vector<double>& out) const;
    // The coefficient pairs (p_ij, q_ij) of gene j, i = 0 … m, into pairs (2(m+1)).
    void coefficients(std::size_t j, std::span<double> pairs) const;
    // The step of gene j that minimises the Lagrangian of the approximations, clamped
    // into [α_j − x_j, β_j − x_j]; pairs as from coefficients.
    double gene_step(std::size_t j, std::span<const double> lambda, std::span<const double> pairs) const;
    // The partial sums of chunk k into slot ((m+1)² values: value, m gradient terms, m
    // scale terms, m×m Hessian terms); scratch lists of 2(m+1) and m values.
    void chunk_sums(std::size_t k, std::span<const double> lambda, std::span<double> slot, std::span<double> pairs,
                    std::span<double> t) const;
    // The dual at lambda into out; partial is the chunk buffer. Returns W.
    double dual(std::span<const double> lambda, DualValue& out, std::vector<double>& partial,
                std::span<double> pairs, std::span<double> t) const;
};

// The result of a solve: the trial point with the approximations there.
struct TrialPoint {
    std::vector<double>& genome;
    std::vector<double>& values;      // f̃_i(x̂), m+1
    std::vector<double>& magnitudes;  // m+1
    double distance = 0.0;
};

// Solves the subproblem: multipliers holds the start on entry and the solution on
// exit; the trial point is written into trial. The workspace's `terms` must already
// hold the gene terms that `problem.terms` views.
void solve(const MmaSubproblem& problem, DualWorkspace& workspace, std::vector<double>& multipliers,
           TrialPoint& trial);

}  // namespace quorlane::algorithm::mma
