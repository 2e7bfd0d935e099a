/*
 * Decides whether a local search moves from its current fitness to a candidate's, with one rule
 * per kind, and checks the numbers those rules depend on. NaN values are settled first, so the
 * fitness comparison sees only ordered values.
 */
#include "algorithm/local_search/acceptance.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "math/portable.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::local_search {
namespace {

bool nan(double v) { return v != v; }

}  // namespace

bool not_worse(const Fitness& x, const Fitness& y, bool minimize) { return !fitness_before(y, x, minimize); }

Status Acceptance::check(const Acceptance& a) {
    switch (a.kind) {
    case Kind::Improving:
    case Kind::NotWorse: return {};
    case Kind::Tabu: return settings::check_at_least_1("tenure", a.tenure);
    case Kind::Annealing:
        if (Status ok = settings::check_positive_finite("initial_temperature", a.initial_temperature); !ok) return ok;
        return settings::check_above_0_at_most_1("cooling", a.cooling);
    }
    return {};
}

bool Acceptance::accepts(const Acceptance& a, const Fitness& c, const Fitness& x, bool minimize, double temperature,
                         StreamRng& rng) {
    switch (a.kind) {
    case Kind::Improving:
        if (nan(x.value)) return false;
        if (nan(c.value)) return true;
        return fitness_before(x, c, minimize);
    case Kind::NotWorse:
        // A NaN current value gives way even to a NaN candidate here, while Improving tests x
        // first and stays put.
        if (nan(c.value)) return true;
        if (nan(x.value)) return false;
        return not_worse(x, c, minimize);
    case Kind::Annealing: {
        if (nan(c.value)) return true;
        if (nan(x.value)) return false;
        if (not_worse(x, c, minimize)) return true;
        // A feasible point is never left for an infeasible one.
        if (c.violation == 0.0 && x.violation != 0.0) return false;
        double loss;
        // Two infeasible points with different violations are weighed by violation; otherwise the
        // loss is in the value, positive when x is worse.
        if (c.violation != 0.0 && c.violation != x.violation) loss = x.violation - c.violation;
        else loss = minimize ? x.value - c.value : c.value - x.value;
        // The top 53 bits give u in [0, 1). With a loss of 1 at temperature 2, exp(-0.5) is about
        // 0.607, so the move passes for u below that.
        const double u = static_cast<double>(rng.next_u64() >> 11) * 0x1p-53;
        return math::exp(-loss / temperature) > u;
    }
    case Kind::Tabu: return true;
    }
    return false;
}

}  // namespace quorlane::algorithm::local_search
