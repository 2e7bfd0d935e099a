#include "checkpoint/nelder_mead_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace nm = algorithm::nelder_mead;

namespace {

using CoefficientKind = nm::NelderMeadCoefficients::Kind;
using Operation = nm::NelderMeadOperation;

}  // namespace

bool nelder_mead_state_valid(const nm::NelderMeadState& s) {
    const Real& kind = s.real;
    const auto& free = kind.free_genes();
    const std::size_t n = free.size();
    // The genome's own free genes, so increasing and inside the bounds.
    if (n == 0 || s.free_genes.size() != n) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (s.free_genes[k] != free[k]) return false;
    // The constructor's ranges.
    const nm::NelderMeadCoefficients& c = s.coefficients;
    if (c.kind == CoefficientKind::Custom &&
        !(c.reflection > 0.0 && std::isfinite(c.expansion) && c.expansion > 1.0 && c.expansion > c.reflection &&
          c.contraction > 0.0 && c.contraction < 1.0 && c.shrink > 0.0 && c.shrink < 1.0))
        return false;
    if (!(s.tolerance > 0.0 && s.tolerance < 1.0) || !restarts_valid(s.restarts)) return false;
    if (s.step_sizes.size() != n) return false;
    // n + 1 vertices, and every genome of the genome's length.
    if (s.simplex.size() != n + 1) return false;
    for (const auto* list : {&s.simplex, &s.trials, &s.discarded})
        for (const auto& member : *list)
            if (!fits(kind, member.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    // The trial points each step reads: the reflection point behind an expansion or a
    // contraction, every vertex but the best in a shrink that was asked for.
    const bool on_simplex = s.reevaluating || s.operation == Operation::EvaluateSimplex;
    const bool behind_reflection = s.operation == Operation::Expand || s.operation == Operation::ContractOutside ||
                                   s.operation == Operation::ContractInside;
    if (!on_simplex && behind_reflection && s.trials.empty()) return false;
    if (s.asked) {
        const std::size_t listed = on_simplex ? s.simplex.size() : s.trials.size();
        if (!all_below(s.pending, listed)) return false;
        if (!on_simplex && s.operation == Operation::Shrink && s.trials.size() != n) return false;
        if (!on_simplex && s.operation == Operation::Reflect && s.trials.empty()) return false;
    }
    return true;
}

void Codec<nm::NelderMead>::encode(PayloadWriter& out, const A& method) { write_fields(out, method.state()); }

auto Codec<nm::NelderMead>::decode(PayloadReader& in) -> Decoded<A> {
    nm::NelderMeadState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    if (!nelder_mead_state_valid(s)) return reject();
    return A::from_state(std::move(s));
}

}  // namespace quorlane::checkpoint
