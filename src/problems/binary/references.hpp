/*
 * Compile-time strings that the bit-string problems hand out through reference() and
 * reference_url(). The views point at string literals, which live for the whole run, so callers
 * may keep them without copying. Being inline constexpr, the constants can be included from
 * several source files without clashing at link time.
 */
#pragma once
// Literature references of the bit-string problems.

#include <string_view>

namespace quorlane::problems::binary::references {

// Adjacent literals are joined at compile time, so a piece that is continued must end in its own
// space or the words run together.
inline constexpr std::string_view droste_jansen_wegener =
    "S. Droste, T. Jansen and I. Wegener, On the analysis of the (1+1) evolutionary algorithm, "
    "Theoretical Computer Science 276(1-2), 51-81, 2002";
inline constexpr std::string_view droste_jansen_wegener_url = "https://doi.org/10.1016/S0304-3975(01)00182-7";

inline constexpr std::string_view deb_goldberg_trap =
    "K. Deb and D. E. Goldberg, Analyzing deception in trap functions, in L. D. Whitley (ed.), "
    "Foundations of Genetic Algorithms 2, Morgan Kaufmann, 93-108, 1993";
inline constexpr std::string_view deb_goldberg_trap_url =
    "https://www.sciencedirect.com/book/9781558602632/foundations-of-genetic-algorithms";

inline constexpr std::string_view royal_road =
    "M. Mitchell, S. Forrest and J. H. Holland, The royal road for genetic algorithms: fitness landscapes and GA "
    "performance, Proceedings of the First European Conference on Artificial Life, MIT Press, 245-254, 1992; "
    "function R1 as presented in M. Mitchell, An Introduction to Genetic Algorithms, MIT Press, 1996";
inline constexpr std::string_view royal_road_url =
    "https://mitpress.mit.edu/9780262631853/an-introduction-to-genetic-algorithms/";

// This citation has no link constant beside it, which is why RoyalRoad::reference_url() returns
// none for the hierarchical road. Adding a link here has no effect until that branch is changed
// too.
inline constexpr std::string_view hierarchical_royal_road =
    "S. Forrest and M. Mitchell, Relative building-block fitness and the building-block hypothesis, in "
    "L. D. Whitley (ed.), Foundations of Genetic Algorithms 2, Morgan Kaufmann, 109-126, 1993 (function R2)";

inline constexpr std::string_view nk_landscape =
    "S. A. Kauffman and S. Levin, Towards a general theory of adaptive walks on rugged landscapes, "
    "Journal of Theoretical Biology 128(1), 11-45, 1987";
inline constexpr std::string_view nk_landscape_url = "https://doi.org/10.1016/S0022-5193(87)80029-2";

inline constexpr std::string_view knapsack =
    "D. Pisinger, Where are the hard knapsack problems?, Computers & Operations Research 32(9), 2271-2284, 2005";
inline constexpr std::string_view knapsack_url = "https://doi.org/10.1016/j.cor.2004.03.002";

}  // namespace quorlane::problems::binary::references
