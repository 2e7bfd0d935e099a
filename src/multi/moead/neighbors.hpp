#pragma once
// The neighbourhoods of MOEA/D's weight vectors: for weight vector i the T nearest
// weight vectors by squared Euclidean distance, i itself first. Distances are
// compared in the IEEE total order of doubles; equal distances put i first, then the
// lower index, so the lists are fixed whatever method finds them.
//
// The weights arrive flat: N rows of K values, row after row. Computed once, when the
// algorithm is built.

#include <cstdint>
#include <span>
#include <vector>

namespace quorlane::multi::moead {

// The squared distance between rows a and b, terms added from the first axis on.
double squared_distance(std::span<const double> weights, std::uint64_t k, std::uint64_t a, std::uint64_t b);

// Whether candidate a comes before candidate b as a neighbour of row i (a strict
// order: false for a == b).
bool closer_to(std::span<const double> weights, std::uint64_t k, std::uint64_t i, std::uint64_t a, std::uint64_t b);

// The t nearest rows of row i, nearest first, by a partial selection over all N rows
// (N distance pairs per call). 1 <= t <= N.
std::vector<std::uint64_t> neighbors_of(std::span<const double> weights, std::uint64_t k, std::uint64_t i,
                                        std::uint64_t t);

// Every row's list, row after row, t entries each: the lists neighbors_of gives, found
// through a k-d tree over the rows, so that N rows cost about N log N distance
// evaluations rather than N².
std::vector<std::uint64_t> neighborhoods(std::span<const double> weights, std::uint64_t k, std::uint64_t t);

}  // namespace quorlane::multi::moead
