#pragma once
// SMS-EMOA's survival over points alone: the constrained-dominance tournament, the
// ideal and nadir of a merged population, the normalisation, the reduction of the
// front that does not fit (least exclusive hypervolume contribution first, or a
// random subset for fronts of infeasible or invalid members) and the whole choice of
// survivors. None of it sees a genome, so it is compiled once per objective count
// here instead of once per genome kind.
//
// M. Emmerich, N. Beume and B. Naujoks, "An EMO Algorithm Using the Hypervolume
// Measure as Selection Criterion", EMO 2005, LNCS 3410; N. Beume, B. Naujoks and
// M. Emmerich, "SMS-EMOA: Multiobjective selection based on dominated hypervolume",
// European Journal of Operational Research 181(3), 2007.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "multi/indicator/orientation.hpp"
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::sms_emoa {

template <std::size_t K>
using Point = indicator::Point<K>;
template <std::size_t K>
using Senses = std::span<const Objective, K>;

// In normalised units: ten ranges beyond the nadir.
inline constexpr double reference_value = 11.0;

template <std::size_t K>
struct IdealNadir {
    Point<K> ideal{};
    Point<K> nadir{};
};

// Over the valid feasible points, per oriented objective, the least and the largest
// finite value (0 and 1 when an objective has none); absent without such a point.
template <std::size_t K>
std::optional<IdealNadir<K>> ideal_and_nadir(std::span<const MultiFitness<K>> points, Senses<K> senses);

// nadir - ideal where that is a finite number above 0, else 1.
template <std::size_t K>
Point<K> ranges(const IdealNadir<K>& bounds);

// The oriented objectives of the listed points, (v - ideal) / range, with +inf at the
// reference and -inf at -1.
template <std::size_t K>
std::vector<Point<K>> normalized_objectives(std::span<const MultiFitness<K>> points, Senses<K> senses,
                                            const Point<K>& reference, const Point<K>& ideal, const Point<K>& range,
                                            std::span<const std::uint64_t> positions);

// The exclusive hypervolume contribution of every point (oriented, K = 4 to 6) against
// the reference, in point order; 0 for a point not strictly below the reference or
// weakly dominated by another. Each point's contribution is its box minus the
// hypervolume of its limit set, both taken within the tightest box that the points
// differing from it in one value leave open.
template <std::size_t K>
std::vector<double> limited_contributions(std::span<const Point<K>> points, const Point<K>& reference);

// The `places` merged positions of `front` (ascending, more than `places` of them)
// that survive, ascending.
template <std::size_t K>
std::vector<std::uint64_t> reduce_last_front(std::span<const MultiFitness<K>> points, Senses<K> senses,
                                             const std::optional<IdealNadir<K>>& bounds,
                                             std::span<const std::uint64_t> front, std::uint64_t places,
                                             StreamRng& rng);

// Constrained dominance: an invalid point dominates nothing, a valid one every invalid
// one, then the lower violation, then Pareto dominance among feasible points.
template <std::size_t K>
bool constrained_dominates(const MultiFitness<K>& a, const MultiFitness<K>& b, Senses<K> senses);

// Binary tournament over the pool (at least two points): the lower effective violation
// (invalid: +inf), then constrained dominance, else the top bit of one more draw.
template <std::size_t K>
std::uint64_t tournament(std::span<const MultiFitness<K>> pool, Senses<K> senses, StreamRng& rng);

struct Survivors {
    std::vector<std::uint64_t> positions;  // the sort's whole fronts, then the reduced one
    std::uint64_t first_front = 0;         // how many of them lead from the first front
};

// The next population out of the merged points: whole fronts while they fit, then the
// first front that does not fit reduced to the places left.
template <std::size_t K>
Survivors select_survivors(std::span<const MultiFitness<K>> points, Senses<K> senses, std::uint64_t population_size,
                           StreamRng& rng);

#define QUORLANE_SMS_EMOA_REDUCTION(EXTERN, K)                                                                     \
    EXTERN template std::optional<IdealNadir<K>> ideal_and_nadir<K>(std::span<const MultiFitness<K>>, Senses<K>); \
    EXTERN template Point<K> ranges<K>(const IdealNadir<K>&);                                                     \
    EXTERN template std::vector<Point<K>> normalized_objectives<K>(std::span<const MultiFitness<K>>, Senses<K>,   \
                                                                   const Point<K>&, const Point<K>&,             \
                                                                   const Point<K>&, std::span<const std::uint64_t>); \
    EXTERN template std::vector<std::uint64_t> reduce_last_front<K>(                                              \
        std::span<const MultiFitness<K>>, Senses<K>, const std::optional<IdealNadir<K>>&,                         \
        std::span<const std::uint64_t>, std::uint64_t, StreamRng&);                                               \
    EXTERN template bool constrained_dominates<K>(const MultiFitness<K>&, const MultiFitness<K>&, Senses<K>);     \
    EXTERN template std::uint64_t tournament<K>(std::span<const MultiFitness<K>>, Senses<K>, StreamRng&);         \
    EXTERN template Survivors select_survivors<K>(std::span<const MultiFitness<K>>, Senses<K>, std::uint64_t,     \
                                                  StreamRng&);

QUORLANE_SMS_EMOA_REDUCTION(extern, 2)
QUORLANE_SMS_EMOA_REDUCTION(extern, 3)
QUORLANE_SMS_EMOA_REDUCTION(extern, 4)
QUORLANE_SMS_EMOA_REDUCTION(extern, 5)
QUORLANE_SMS_EMOA_REDUCTION(extern, 6)

extern template std::vector<double> limited_contributions<4>(std::span<const Point<4>>, const Point<4>&);
extern template std::vector<double> limited_contributions<5>(std::span<const Point<5>>, const Point<5>&);
extern template std::vector<double> limited_contributions<6>(std::span<const Point<6>>, const Point<6>&);

}  // namespace quorlane::multi::sms_emoa
