#pragma once
// The two-objective MW problems MW1, MW2, MW3, MW5, MW6, MW7 and MW9 to MW13: a
// distance function g of the genes after the first pushes a point away from a front of
// the first gene, and constraints cut the region near that front into bands, arcs and
// islands.
//
// Z. Ma and Y. Wang 2019; the full citation is mw::reference below.
//
// The front of each member is a table found once per process: each of 20000 front
// parameters is moved outward from the unconstrained front to its first feasible scale
// (up to 2), and the non-dominated points found are kept, sorted by f1.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

namespace mw {

// The suite's source, which every member gives, the scalable ones too.
inline constexpr std::string_view reference =
    "Z. Ma and Y. Wang (2019). Evolutionary constrained multiobjective optimization: test suite construction and "
    "performance comparisons. IEEE Transactions on Evolutionary Computation 23(6): 972-986.";
inline constexpr std::string_view url = "https://doi.org/10.1109/TEVC.2019.2896967";

// The distance functions of the genes from index M - 1 on: 1 plus a sum that is 0 on
// the front.
double g1(std::span<const double> x, std::size_t m);
double g2(std::span<const double> x, std::size_t m);
double g3(std::span<const double> x, std::size_t m);
// x^k by square-and-multiply.
double integer_power(double x, std::uint32_t k);
// n when above the objective count; otherwise InternalFailure "{name} needs more
// variables than objectives".
std::uint64_t check_variables(std::string_view name, std::uint64_t n, std::uint64_t objectives = 2);
// A two-objective member's constraint values at the objective point (f1, f2), as its
// `constraints` gives them for a genome with these objectives.
std::vector<double> constraints_at(int member, double f1, double f2);
// The front table of a two-objective member (1, 2, 3, 5, 6, 7, 9 to 13), built once per
// process: sorted by f1, f2 strictly falling, never empty.
const std::vector<Point2>& front_table(int member);

}  // namespace mw

template <int Member>
class Mw final : public RealProblem<2> {
    static_assert(Member >= 1 && Member <= 13 && Member != 4 && Member != 8);

public:
    // More than 2 variables, or InternalFailure.
    static Mw create(std::uint64_t variables);
    std::uint64_t variables() const { return variables_; }

    std::string_view name() const override;
    Real bounds() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::uint64_t constraint_count() const override;
    ConstraintValues constraints(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;

private:
    explicit Mw(std::uint64_t variables) : variables_(variables) {}
    std::uint64_t variables_;
};

#define QUORLANE_MW_MEMBER(k) \
    extern template class Mw<k>; \
    using Mw##k = Mw<k>;
QUORLANE_MW_MEMBER(1)
QUORLANE_MW_MEMBER(2)
QUORLANE_MW_MEMBER(3)
QUORLANE_MW_MEMBER(5)
QUORLANE_MW_MEMBER(6)
QUORLANE_MW_MEMBER(7)
QUORLANE_MW_MEMBER(9)
QUORLANE_MW_MEMBER(10)
QUORLANE_MW_MEMBER(11)
QUORLANE_MW_MEMBER(12)
QUORLANE_MW_MEMBER(13)
#undef QUORLANE_MW_MEMBER

// The scalable members for K = 2 to 6 objectives: MW4's linear front, MW8's sphere cut
// into bands, MW14's disconnected front over a grid of the first K - 1 objectives. One
// constraint each; nothing cached, every front sample is built on request.
#define QUORLANE_MW_SCALABLE(Type)                                                          \
    template <std::size_t K>                                                                \
    class Type final : public RealProblem<K> {                                              \
    public:                                                                                 \
        /* More than K variables, or InternalFailure. */                                    \
        static Type create(std::uint64_t variables);                                        \
        std::uint64_t variables() const { return variables_; }                              \
        std::string_view name() const override;                                             \
        Real bounds() const override;                                                       \
        MultiFitness evaluate(std::span<const double> x) const override;                 \
        std::string_view reference() const override;                                        \
        std::optional<std::string_view> reference_url() const override;                     \
        std::uint64_t constraint_count() const override { return 1; }                       \
        ConstraintValues constraints(std::span<const double> x) const override;             \
        std::optional<std::vector<Point<K>>> optimal_front(std::uint64_t points) const override; \
        std::optional<Point<K>> ideal_point() const override;                               \
        std::optional<Point<K>> nadir_point() const override;                               \
                                                                                            \
    private:                                                                                \
        explicit Type(std::uint64_t variables) : variables_(variables) {}                   \
        std::uint64_t variables_;                                                           \
    };                                                                                      \
    extern template class Type<2>;                                                          \
    extern template class Type<3>;                                                          \
    extern template class Type<4>;                                                          \
    extern template class Type<5>;                                                          \
    extern template class Type<6>;
QUORLANE_MW_SCALABLE(Mw4)
QUORLANE_MW_SCALABLE(Mw8)
QUORLANE_MW_SCALABLE(Mw14)
#undef QUORLANE_MW_SCALABLE

}  // namespace quorlane::multi::problems
