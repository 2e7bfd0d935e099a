/*
 * Looks for a new point that no old point equals or dominates, and stops at the first one found. A
 * cursor walks the old front in step with the new one, so a point that matches at the cursor skips
 * the scan. Any other point is checked against the old points from the start until one settles it.
 */
#include "multi/pareto/front_improved.hpp"

namespace quorlane::multi::pareto {
namespace {

// q dominates p under the constrained rule; p and q are not both invalid.
template <std::size_t K>
bool constrained_dominates(const MultiFitness<K>& q, const MultiFitness<K>& p, Senses<K> senses) {
    if (p.is_invalid()) return !q.is_invalid();
    if (q.is_invalid()) return false;
    if (q.violation != p.violation) return q.violation < p.violation;
    // At equal positive violations neither point dominates, whatever their objectives.
    if (q.violation > 0) return false;
    bool better = false;
    for (std::size_t j = 0; j < K; ++j) {
        const double a = q.values[j], b = p.values[j];
        const bool minimize = senses[j] == Objective::Minimize;
        // A NaN comparison is never "worse" and never "better".
        if (minimize ? a > b : a < b) return false;
        // Minimising both, (1, 2) dominates (1, 3): the tie passes and the second objective sets
        // the flag. Equal vectors leave it false.
        if (minimize ? a < b : a > b) better = true;
    }
    return better;
}

}  // namespace

template <std::size_t K>
bool same_point(const MultiFitness<K>& a, const MultiFitness<K>& b) {
    const bool a_invalid = a.is_invalid(), b_invalid = b.is_invalid();
    // Objective values are ignored once either point is invalid.
    if (a_invalid || b_invalid) return a_invalid && b_invalid;
    for (std::size_t j = 0; j < K; ++j)
        if (!(a.values[j] == b.values[j])) return false;
    return a.violation == b.violation;
}

template <std::size_t K>
bool front_improved(std::span<const MultiFitness<K>> new_points, std::span<const MultiFitness<K>> old_points,
                    Senses<K> senses) {
    if (new_points.empty()) return false;
    // The cursor only makes an unchanged front cheap; it never changes the answer.
    std::size_t cursor = 0;
    for (const auto& p : new_points) {
        if (cursor < old_points.size() && same_point<K>(p, old_points[cursor])) {
            ++cursor;
            continue;
        }
        if (old_points.empty()) return true;
        bool settled = false;
        for (std::size_t i = 0; i < old_points.size() && !settled; ++i) {
            const auto& q = old_points[i];
            // Any old point settles an invalid one, so constrained_dominates never receives two
            // invalid points.
            if (p.is_invalid()) {
                if (same_point<K>(q, p)) {
                    cursor = i + 1;
                    settled = true;
                } else if (!q.is_invalid()) {
                    settled = true;
                }
                continue;
            }
            if (q.is_invalid()) continue;
            if (same_point<K>(q, p)) {
                // With old A, B, C and new A, C, the cursor stands at 1 when C misses B; the scan
                // finds C at index 2 and sets it to 3.
                cursor = i + 1;
                settled = true;
            } else if (constrained_dominates<K>(q, p, senses)) {
                // The cursor stays put, as no old point was matched.
                settled = true;
            }
        }
        if (!settled) return true;
    }
    return false;
}

#define QUORLANE_PARETO_FRONT_IMPROVED(K)                                                                   \
    template bool same_point<K>(const MultiFitness<K>&, const MultiFitness<K>&);                            \
    template bool front_improved<K>(std::span<const MultiFitness<K>>, std::span<const MultiFitness<K>>, Senses<K>);
QUORLANE_PARETO_FRONT_IMPROVED(2)
QUORLANE_PARETO_FRONT_IMPROVED(3)
QUORLANE_PARETO_FRONT_IMPROVED(4)
QUORLANE_PARETO_FRONT_IMPROVED(5)
QUORLANE_PARETO_FRONT_IMPROVED(6)
#undef QUORLANE_PARETO_FRONT_IMPROVED

}  // namespace quorlane::multi::pareto
