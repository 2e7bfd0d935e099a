#pragma once
// NSGA-II over points alone: the front ranks and crowding distances of a population,
// the choice of survivors out of parents and children merged, and the crowded
// tournament. Nothing here sees a genome, so it is compiled once (the kernels once per
// objective count) instead of once per genome kind.
//
// Cost: one non-dominated sort and one crowding pass per front of the merged points.

#include <cstdint>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::nsga2 {

// The front number and crowding distance of every point, in point order.
void rank_points(std::span<const MultiFitness> points, const ObjectiveSenses& senses,
                 std::vector<std::uint64_t>& ranks, std::vector<double>& crowding);

// One survivor: merged position, front number, crowding distance.
struct Chosen {
    std::uint64_t index;
    std::uint64_t rank;
    double distance;
};

// Whole non-dominated fronts while they fit into `population_size`, then of the first
// front that does not fit the largest distances (IEEE total order), equal distances by
// a random key drawn per member of that front, the smallest key first.
std::vector<Chosen> choose_survivors(std::span<const MultiFitness> points, const ObjectiveSenses& senses,
                                     std::uint64_t population_size, StreamRng& rng);

// Two distinct members drawn uniformly: the lower rank wins, then the larger
// distance, else the top bit of one more draw (set: the second drawn).
std::uint64_t crowded_tournament(std::span<const std::uint64_t> ranks, std::span<const double> crowding,
                                 StreamRng& rng);

}  // namespace quorlane::multi::nsga2
