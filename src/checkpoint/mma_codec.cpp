/*
 * Saves and restores an MMA run through the field list of its state. Decoding reads the record,
 * runs `mma_state_valid` over it, and builds the method only if that passes. The test turns on
 * whether the constraint count is known yet, because that count fixes the length of most lists.
 */
#include "checkpoint/mma_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace mm = algorithm::mma;

bool mma_state_valid(const mm::MmaState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    // The constructor's ranges.
    if (kind.free_genes().empty()) return false;
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!(s.asymptote_initial > 0.0 && finite(s.asymptote_initial))) return false;
    // Needs no finiteness test: NaN fails both comparisons and infinity is above 1.
    if (!(s.asymptote_decrease > 0.0 && s.asymptote_decrease <= 1.0)) return false;
    if (!(finite(s.asymptote_increase) && s.asymptote_increase >= 1.0)) return false;
    if (!(s.move_limit > 0.0 && finite(s.move_limit)) || !(s.constraint_cost > 0.0 && finite(s.constraint_cost)))
        return false;
    if (!(finite(s.kkt_tolerance) && s.kkt_tolerance >= 0.0) || !(finite(s.step_tolerance) && s.step_tolerance >= 0.0))
        return false;
    // The points.
    if (!fits(kind, s.trial.genome) || !fits(kind, s.current.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    // Per function m + 1 values, m multipliers, m × n Jacobian values; all empty while
    // m is unknown.
    const auto all_of_size = [](std::initializer_list<const std::vector<double>*> lists, std::uint64_t size) {
        for (const std::vector<double>* list : lists)
            if (list->size() != size) return false;
        return true;
    };
    const auto& a = s.asymptotes;
    // An absent count is not the same as a count of zero: absent means that even the lists of m +
    // 1 values are empty.
    if (!s.constraint_count) {
        if (!all_of_size({&s.values, &s.gradient, &s.jacobian, &a.lower, &a.upper, &a.previous, &a.before_previous,
                          &s.rho, &s.magnitudes, &s.multipliers, &s.approximations, &s.trial_magnitudes},
                         0))
            return false;
        // Nothing was told yet: the start point is what an ask hands out.
        if (s.phase != mm::MmaPhase::Start || s.reevaluating) return false;
    } else {
        const std::uint64_t m = *s.constraint_count;
        // Has to precede the sizes below, which are computed unchecked. With m = 2 and n = 3 they
        // are 3 values per function list, 2 multipliers and 6 Jacobian entries.
        if (!mm::Mma::state_sizable(m, n)) return false;
        if (!all_of_size({&s.values, &s.rho, &s.magnitudes, &s.approximations, &s.trial_magnitudes}, m + 1)) return false;
        if (!all_of_size({&s.multipliers}, m) || !all_of_size({&s.jacobian}, m * n)) return false;
        if (!all_of_size({&s.gradient, &a.lower, &a.upper, &a.previous, &a.before_previous}, n)) return false;
    }
    // The attempt count is limited only while restoring; in other phases its value is not looked
    // at.
    if (s.phase == mm::MmaPhase::Restoring && s.restoration_attempts >= mm::Mma::restoration_steps) return false;
    return true;
}

void Codec<mm::Mma>::encode(PayloadWriter& out, const A& method) { write_fields(out, method.state()); }

// A failed read passes on its own error, while a state that reads well but fails the test gets a
// plain refusal.
auto Codec<mm::Mma>::decode(PayloadReader& in) -> Decoded<A> {
    mm::MmaState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    if (!mma_state_valid(s)) return reject();
    return A::from_state(std::move(s));
}

}  // namespace quorlane::checkpoint
