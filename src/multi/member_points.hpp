#pragma once
// The objective points of members as the multi-objective algorithms compare them, and
// the rebuild of a best front that tells whether it improved.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "multi/pareto/front_improved.hpp"

namespace quorlane::multi {

// `count` NaN values and violation 0 for a member without an evaluation.
template <class Member>
auto point_of(const Member& member, std::size_t count) {
    using Record = typename Member::Record;
    return member.fitness ? *member.fitness : Record::invalid(count);
}

template <class Individual>
auto points_of(std::span<const Individual> members, std::size_t count) {
    std::vector<typename Individual::Record> points;
    points.reserve(members.size());
    for (const Individual& member : members) points.push_back(point_of(member, count));
    return points;
}

// Rebuilds `front` through `store` and tells whether some new point improves on the
// old front.
template <std::size_t K, class Front, class Store>
bool rebuild_improves(Front& front, pareto::Senses<K> senses, Store&& store) {
    // The rebuild overwrites the old records, so their points are copied first.
    std::vector<MultiFitness> old_points;
    old_points.reserve(front.size());
    for (const auto& member : front) old_points.push_back(point_of(member, K));
    std::forward<Store>(store)();
    std::vector<MultiFitness> new_points;
    new_points.reserve(front.size());
    for (const auto& member : front) new_points.push_back(point_of(member, K));
    return pareto::front_improved<K>(new_points, old_points, senses);
}

}  // namespace quorlane::multi
