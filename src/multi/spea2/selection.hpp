#pragma once
// SPEA2 over points alone: strength and raw fitness under constrained dominance, the
// density from the k-th nearest neighbour in range-normalised objective space, the
// environmental selection with its archive truncation, and the parent tournament.
// Nothing here sees a genome: it is compiled once per objective count (the fitness)
// or once (the rest).
//
// E. Zitzler, M. Laumanns and L. Thiele, "SPEA2: Improving the Strength Pareto
// Evolutionary Algorithm", TIK-Report 103, ETH Zurich, 2001.
//
// Memory: the n x n distances and, in a truncation, n (n - 1) sorted distances, for
// n members of archive and children together.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::spea2 {

template <std::size_t K>
using Senses = std::span<const Objective, K>;

// The lists lent to every fitness assignment and truncation; emptied and refilled,
// never released, so a run of steady size stops allocating here.
struct Spea2Workspace {
    std::vector<std::uint64_t> strength;                    // members each one dominates
    std::vector<std::array<std::uint64_t, 2>> dominations;  // (dominating, dominated)
    std::vector<std::uint64_t> raw_fitness;                 // sum of the dominators' strengths
    std::vector<double> member_fitness;                     // raw fitness + density
    std::vector<double> distances;                          // n x n, row-major, +inf on the diagonal
    std::vector<double> row;                                // one row, for the k-th smallest
    std::vector<double> truncation_lists;                   // per candidate, its sorted distances
    std::vector<std::uint64_t> truncation_rows;             // per remaining candidate, its list

    friend bool operator==(const Spea2Workspace&, const Spea2Workspace&) = default;
};

// The fitness of every point (K values and the violation; invalid: first value NaN)
// into `member_fitness`, and their distances into `distances`.
template <std::size_t K>
void assign_fitness(std::span<const MultiFitness<K>> points, Senses<K> senses, Spea2Workspace& workspace);

// The neighbour whose distance sets the density among n members: floor(sqrt(n)),
// within 1 .. max(n - 1, 1).
std::uint64_t density_k(std::uint64_t n);

// Appends raw fitness + 1 / (sigma + 2) for members first .. end - 1, sigma being the
// k-th smallest distance of the member's row (IEEE total order).
void fitness_from_distances(Spea2Workspace& workspace, std::uint64_t n, std::uint64_t k, std::uint64_t first,
                            std::uint64_t end);

// Ascending indices in first .. end - 1 whose fitness is below 1 / at least 1.
std::vector<std::uint64_t> nondominated_indices(std::span<const double> fitness, std::uint64_t first,
                                                std::uint64_t end);
std::vector<std::uint64_t> dominated_indices(std::span<const double> fitness, std::uint64_t first, std::uint64_t end);

// Removes candidates from `selection` until `target` remain: each time the one whose
// sorted distances to the other remaining candidates are lexicographically least, the
// earliest of equal lists. The others keep their order.
void truncate_archive(std::vector<std::uint64_t>& selection, std::span<const double> distances, std::uint64_t n,
                      std::uint64_t target, std::vector<double>& lists, std::vector<std::uint64_t>& rows);

// The merged positions of the next archive of `target` members, in archive order,
// from the workspace that assign_fitness left for n members.
std::vector<std::uint64_t> environmental_selection(Spea2Workspace& workspace, std::uint64_t n, std::uint64_t target);

// What the tournament compares first: the violation of an evaluated valid member,
// +inf for one without evaluation or with an invalid one.
template <class Member>
double selection_value(const Member& member) {
    if (!member.fitness || member.fitness->is_invalid()) return std::numeric_limits<double>::infinity();
    return member.fitness->violation;
}

// Two distinct members drawn uniformly: the lower selection value, between two
// feasible members the lower archive fitness, else the top bit of one more draw.
std::uint64_t tournament(std::span<const double> selection_values, std::span<const double> archive_fitness,
                         StreamRng& rng);

#define QUORLANE_SPEA2_FITNESS(EXTERN, K) \
    EXTERN template void assign_fitness<K>(std::span<const MultiFitness<K>>, Senses<K>, Spea2Workspace&);

QUORLANE_SPEA2_FITNESS(extern, 2)
QUORLANE_SPEA2_FITNESS(extern, 3)
QUORLANE_SPEA2_FITNESS(extern, 4)
QUORLANE_SPEA2_FITNESS(extern, 5)
QUORLANE_SPEA2_FITNESS(extern, 6)

}  // namespace quorlane::multi::spea2
