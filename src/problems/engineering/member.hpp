#pragma once
// The shape shared by the eight real-coded engineering design problems. A formula type
// F supplies the name, gene ranges, number of inequality values, one evaluation that
// gives the objective and writes the inequality values, the optimum record and the
// citation; Member<F> turns it into a Problem. None has settings or equalities.
//
// F provides:
//   static constexpr std::string_view name;
//   static constexpr std::size_t genes, inequalities;
//   static std::span<const Bound> ranges();
//   static double evaluate(const double* x, double* g);
//   static Optimum optimum();
//   static Citation citation();

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "problems/problem.hpp"
#include "problems/references.hpp"

namespace quorlane::problems::engineering {

template <class F>
class Member final : public Problem {
public:
    Member() = default;

    std::string_view name() const override { return F::name; }
    Real bounds() const override;
    // Reads the first `genes` genes; a shorter genome is a broken invariant.
    Fitness evaluate(std::span<const double> x) const override;
    std::optional<Optimum> optimum() const override { return F::optimum(); }
    std::string_view reference() const override { return F::citation().text; }
    std::optional<std::string_view> reference_url() const override { return F::citation().url; }
    ConstraintValues constraints(std::span<const double> x) const override;
    Provides provides() const override { return Provides{F::inequalities, false}; }
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;
};

// Whether every inequality value of F at x is at most 0 (a NaN value is not).
template <class F>
bool feasible(const double* x) {
    std::array<double, F::inequalities> g{};
    F::evaluate(x, g.data());
    for (double v : g) {
        if (!(v <= 0.0)) return false;
    }
    return true;
}

// A stored optimal point written to 16 digits may miss an active constraint by a
// rounding: the listed genes are raised by one relative unit at a time, at most 256
// times, until every value is at most 0. The point that comes out is the record's
// solution even when it is still short of feasible.
template <class F>
std::vector<double> nudge_to_feasible(std::vector<double> x, std::span<const std::size_t> genes) {
    for (int round = 0; round < 256; ++round) {
        if (feasible<F>(x.data())) break;
        for (std::size_t gene : genes) x[gene] = x[gene] * 1.0000000000000002;
    }
    return x;
}

}  // namespace quorlane::problems::engineering
