#pragma once
// Per-gene bounds: closed intervals low ≤ x ≤ high.

#include <cstdint>
#include <string>
#include <vector>

namespace quorlane {

struct Bound {
    double low = 0;
    double high = 0;

    friend bool operator==(const Bound&, const Bound&) = default;
};

using Bounds = std::vector<Bound>;

struct IntegerBound {
    std::int64_t low = 0;
    std::int64_t high = 0;

    friend bool operator==(const IntegerBound&, const IntegerBound&) = default;
};

// "1.0..=0.0": both ends in the debug form of a float.
std::string bound_text(const Bound& bound);
// "5..=2".
std::string bound_text(const IntegerBound& bound);

}  // namespace quorlane
