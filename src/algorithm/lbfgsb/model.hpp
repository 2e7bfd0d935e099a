#pragma once
// The limited-memory BFGS model of L-BFGS-B in compact form, B = θI − W·M·Wᵀ with
// W = [Y θS] and M⁻¹ = [[−D, Lᵀ], [L, θSᵀS]], and the two computations that read it:
// the generalised Cauchy point along the projected steepest-descent path and the
// minimisation of the model over the variables left free there.
//
// Pairs are numbered by age (0 the oldest). Steps and gradient differences live in a
// ring of `memory` slots and are never moved; the three inner-product matrices are
// indexed by age with row stride `memory`, and only their leading k×k block is read.
// Every vector of 2k entries holds the Y part first. All sums run from index 0 upward.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"

namespace quorlane::algorithm::lbfgsb {

// Whether m pairs of n values fit: m·n and m·m doubles, and the workspace's 2m,
// computed without overflow.
bool memory_fits(std::uint64_t m, std::uint64_t n);

// The model as saved: the ring of m rows of n values for the steps and the gradient
// changes (as they lie, `head` the oldest), the fill, the three age-ordered m×m
// product matrices and θ.
struct LbfgsbMemory {
    std::uint64_t dimension = 0;
    std::uint64_t memory = 0;
    std::vector<double> steps, gradient_changes;
    std::uint64_t head = 0;
    std::uint64_t count = 0;
    std::vector<double> step_gradient_products, step_products, gradient_change_products;
    double theta = 1.0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(dimension, memory, steps, gradient_changes, head, count, step_gradient_products, step_products,
           gradient_change_products, theta);
    }
};

class LbfgsbModel {
public:
    // An empty model for n variables and at most m pairs. The caller checks that
    // m·n and m·m are representable (Lbfgsb::create does); m must be at least 1.
    LbfgsbModel(std::size_t dimension, std::size_t memory);

    std::size_t dimension() const { return dimension_; }
    std::size_t memory() const { return memory_; }
    std::size_t count() const { return count_; }
    std::size_t head() const { return head_; }
    double theta() const { return theta_; }

    // Offers the pair s = x_new − x_old, y = g_new − g_old; false when its curvature
    // s·y is not finite or not above epsilon·y·y (the model is then unchanged).
    bool update(std::span<const double> x_new, std::span<const double> x_old, std::span<const double> g_new,
                std::span<const double> g_old, double epsilon);
    void clear();

    LbfgsbMemory record() const;
    // The caller has checked the record: m at least 1, lists of m·n and m·m values,
    // head below m, count at most m.
    static LbfgsbModel from_record(LbfgsbMemory record);
    // The same model with another memory, keeping the newest pairs.
    LbfgsbModel with_memory(std::size_t memory) const;

    // Pair i (age order) of the steps or the gradient differences.
    std::span<const double> s_row(std::size_t i) const;
    std::span<const double> y_row(std::size_t i) const;
    // Entries [i][j] of the age-indexed matrices.
    double sy(std::size_t i, std::size_t j) const { return sy_[i * memory_ + j]; }
    double ss(std::size_t i, std::size_t j) const { return ss_[i * memory_ + j]; }
    double yy(std::size_t i, std::size_t j) const { return yy_[i * memory_ + j]; }

    // out[i] = row i of storage (s or y) · v, for the k pairs.
    void row_dots(bool of_s, std::span<const double> v, std::span<double> out) const;
    // out (2k) = Wᵀ·v.
    void wt_times(std::span<const double> v, std::span<double> out) const;
    // out[j] += scale·(W·v)[q] for the j-th listed variable q (all variables when the
    // list is empty and `all` is set).
    void add_w_times(std::span<const std::size_t> indices, bool all, double scale, std::span<const double> v,
                     std::span<double> out) const;
    // Forms T = θSᵀS + L·D⁻¹·Lᵀ (k·k) in factor and factors it; false when T is not
    // positive definite.
    bool factor_middle(std::vector<double>& factor) const;
    // out (2k) = M·v with the factor of factor_middle.
    void middle_times(std::span<const double> factor, std::span<const double> v, std::span<double> out) const;

private:
    std::size_t slot(std::size_t i) const { return (head_ + i) % memory_; }

    std::size_t dimension_;
    std::size_t memory_;
    std::vector<double> s_, y_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::vector<double> sy_, ss_, yy_;
    double theta_ = 1.0;
};

// Scratch of one search direction; only at_bound and c of one cauchy_point call are
// read by the subspace_step call after it.
class LbfgsbWorkspace {
public:
    void reserve(std::size_t dimension, std::size_t memory);

    // x_cp (n entries) from x, the gradient g (0 on fixed variables) and the bounds.
    // Needs factor_middle into middle_factor first when the model holds pairs.
    void cauchy_point(const LbfgsbModel& model, std::span<const double> x, std::span<const double> g,
                      std::span<const double> lower, std::span<const double> upper,
                      std::span<const std::uint8_t> fixed, std::span<double> x_cp);
    // x̄ (n entries): the model's minimiser over the free variables from x_cp, projected
    // and backtracked; false when a factorisation fails.
    bool subspace_step(const LbfgsbModel& model, std::span<const double> x, std::span<const double> g,
                       std::span<const double> lower, std::span<const double> upper,
                       std::span<const std::uint8_t> fixed, std::span<const double> x_cp, std::span<double> x_bar);

    std::vector<double> middle_factor;
    std::vector<double> wtd, c, mv, wb, wtzr, ksolve;
    std::vector<double> yzzy, szzy, saas, k11, k21, k22, k21_solved;
    struct Breakpoint {
        double t;
        std::size_t variable;
    };
    std::vector<Breakpoint> breakpoints;
    std::vector<double> d;
    std::vector<std::uint8_t> at_bound;
    std::vector<std::size_t> free, active;
    std::vector<double> reduced_gradient, direction;
};

// The largest component of clamp(x − g, lower, upper) − x; NaN as soon as one is NaN.
double projected_gradient_norm(std::span<const double> x, std::span<const double> g, std::span<const double> lower,
                               std::span<const double> upper);

}  // namespace quorlane::algorithm::lbfgsb
