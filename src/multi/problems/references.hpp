#pragma once
// Literature references that several multi-objective problem families share, so each
// source is written once.

#include <string_view>

namespace quorlane::multi::problems::references {

// The DTLZ variants with box constraints (convex, scaled).
inline constexpr std::string_view nsga3_part1 =
    "K. Deb and H. Jain, An evolutionary many-objective optimization algorithm using reference-point-based "
    "nondominated sorting approach, part I: solving problems with box constraints, IEEE Transactions on "
    "Evolutionary Computation 18(4), 577-601, 2014";
inline constexpr std::string_view nsga3_part1_url = "https://doi.org/10.1109/TEVC.2013.2281535";
// The inverted and constrained DTLZ variants.
inline constexpr std::string_view nsga3_part2 =
    "H. Jain and K. Deb, An evolutionary many-objective optimization algorithm using reference-point-based "
    "nondominated sorting approach, part II: handling constraints and extending to an adaptive approach, IEEE "
    "Transactions on Evolutionary Computation 18(4), 602-622, 2014";
inline constexpr std::string_view nsga3_part2_url = "https://doi.org/10.1109/TEVC.2013.2281534";
// OSY, and the disc brake problem that cites the same article.
inline constexpr std::string_view osyczka_kundu =
    "A. Osyczka and S. Kundu, A new method to solve generalized multicriteria optimization problems using the "
    "simple genetic algorithm, Structural Optimization 10(2), 94-99, 1995";
inline constexpr std::string_view osyczka_kundu_url = "https://doi.org/10.1007/BF01743536";

// DTLZ5 to DTLZ9.
inline constexpr std::string_view dtlz_2001 =
    "K. Deb, L. Thiele, M. Laumanns and E. Zitzler, Scalable test problems for evolutionary multi-objective "
    "optimization, TIK-Report 112, Computer Engineering and Networks Laboratory (TIK), ETH Zurich, 2001";
inline constexpr std::string_view dtlz_2001_url = "https://doi.org/10.3929/ethz-a-004284199";

}  // namespace quorlane::multi::problems::references
