#include "nn/neat_policy.hpp"

namespace quorlane::nn {

void scale_actions(std::span<double> action, double scale, double offset) {
    // Compared exactly: only the identity map may skip the arithmetic, which would
    // otherwise turn a -0.0 output into 0.0.
    if (scale == 1.0 && offset == 0.0) return;
    for (double& a : action) a = a * scale + offset;
}

}  // namespace quorlane::nn
