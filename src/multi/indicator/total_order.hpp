#pragma once
// Stable sorts of oriented points in the IEEE total order of their values (-0 before
// +0; after the strict filter no NaN is left).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fitness.hpp"

namespace quorlane::multi::indicator {

inline std::int64_t order_key(double x) { return fitness_detail::total_order_key(x); }

// Ascending by value `j`, equal values keeping their order.
template <class Item, class Value>
void stable_sort_by(std::span<Item> items, Value&& value) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return order_key(value(a)) < order_key(value(b)); });
}

// Ascending by a first value, ties by a second.
template <class Item, class First, class Second>
void stable_sort_by(std::span<Item> items, First&& first, Second&& second) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const auto fa = order_key(first(a)), fb = order_key(first(b));
        return fa != fb ? fa < fb : order_key(second(a)) < order_key(second(b));
    });
}

}  // namespace quorlane::multi::indicator
