#pragma once
// Points of the Pareto-optimal fronts of the constrained DTLZ variants, made from the
// Das-Dennis simplex lattice, and the lattice loop their samplers share.
//
// H. Jain and K. Deb, "An evolutionary many-objective optimization algorithm using
// reference-point-based nondominated sorting approach, part II: handling constraints
// and extending to an adaptive approach", IEEE Transactions on Evolutionary Computation
// 18(4), 602-622, 2014 (C2-DTLZ2, convex C2-DTLZ2, C3-DTLZ1, C3-DTLZ4).
//
// Each map works in place over the lattice it is given and keeps the lattice's order.
// The C2 maps keep only feasible points; the C3 maps move every direction out to the
// constraint boundary and keep them all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems::cdtlz {

// Each direction on the unit sphere, kept when within distance r of a corner or of the
// centre (1/sqrt(M), ...).
template <std::size_t M>
std::vector<Point<M>> c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r);
// Each direction on the convex front, kept when at least r away from (λ, ..., λ).
template <std::size_t M>
std::vector<Point<M>> convex_c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r);
// w / (1 + min w): the least multiple of w that meets every C3-DTLZ1 constraint.
template <std::size_t M>
std::vector<Point<M>> c3_dtlz1_lattice_points(std::vector<Point<M>> points);
// w / sqrt(Σ w² - 0.75 max w²): the least multiple that meets every C3-DTLZ4 constraint.
template <std::size_t M>
std::vector<Point<M>> c3_dtlz4_lattice_points(std::vector<Point<M>> points);

// The lattice loop of the constrained fronts. For k points, H starts at the smallest
// lattice of at least k points; the lattice is mapped, and when fewer than k points
// survive H grows by one and the next lattice is mapped, its points replacing the
// last pass's. A map that keeps few points would otherwise grow the lattice without
// bound: the loop takes no lattice above `max_lattice` points after the first and stops
// once `max_mapped` lattice points have been mapped in all, returning the last pass's
// points (possibly fewer than k).
inline constexpr std::uint64_t max_lattice = std::uint64_t{1} << 24;
inline constexpr std::uint64_t max_mapped = std::uint64_t{1} << 26;

template <std::size_t M>
using LatticeMap = std::function<std::vector<Point<M>>(std::vector<Point<M>>)>;

template <std::size_t M>
std::vector<Point<M>> lattice_front(std::uint64_t k, const LatticeMap<M>& map,
                                    std::uint64_t lattice_limit = max_lattice,
                                    std::uint64_t mapped_limit = max_mapped);

#define QUORLANE_CDTLZ_EXTERN(M)                                                                          \
    extern template std::vector<Point<M>> c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double);      \
    extern template std::vector<Point<M>> convex_c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double); \
    extern template std::vector<Point<M>> c3_dtlz1_lattice_points<M>(std::vector<Point<M>>);              \
    extern template std::vector<Point<M>> c3_dtlz4_lattice_points<M>(std::vector<Point<M>>);              \
    extern template std::vector<Point<M>> lattice_front<M>(std::uint64_t, const LatticeMap<M>&,           \
                                                           std::uint64_t, std::uint64_t);
QUORLANE_CDTLZ_EXTERN(3)
QUORLANE_CDTLZ_EXTERN(4)
QUORLANE_CDTLZ_EXTERN(5)
QUORLANE_CDTLZ_EXTERN(6)
#undef QUORLANE_CDTLZ_EXTERN

}  // namespace quorlane::multi::problems::cdtlz
