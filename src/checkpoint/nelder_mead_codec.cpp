#include "checkpoint/nelder_mead_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace nm = algorithm::nelder_mead;

namespace {

using CoefficientKind = nm::NelderMeadCoefficients::Kind;
using Operation = nm::NelderMeadOperation;

}  // namespace

void put_nelder_mead_state(PayloadWriter& out, const nm::NelderMeadState& s) {
    using Individual = nm::NelderMeadIndividual;
    Record<Real>::put(out, s.real);
    put_counts(out, s.free_genes);
    out.put_variant(static_cast<std::uint32_t>(s.coefficients.kind));
    if (s.coefficients.kind == CoefficientKind::Custom)
        for (double c : {s.coefficients.reflection, s.coefficients.expansion, s.coefficients.contraction,
                         s.coefficients.shrink})
            out.put_f64(c);
    for (double c : {s.reflection, s.expansion, s.contraction, s.shrink}) out.put_f64(c);
    Record<Real::Genome>::put(out, s.step_sizes);
    out.put_f64(s.tolerance);
    put_restarts(out, s.restarts);
    out.put_bool(s.speculative);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    put_seq<Individual>(out, s.simplex);
    out.put_variant(static_cast<std::uint32_t>(s.operation));
    put_seq<Individual>(out, s.trials);
    put_seq<Individual>(out, s.discarded);
    out.put_bool(s.converged);
    out.put_varint(s.restart_count);
    out.put_varint(s.iterations);
    out.put_bool(s.reevaluating);
    out.put_bool(s.initialised);
    put_run_tail(out, s.asked, s.pending, s.generation, s.evaluations, s.best ? &*s.best : nullptr,
                 s.last_improvement);
}

Decoded<nm::NelderMeadState> take_nelder_mead_state(PayloadReader& in) {
    using Individual = nm::NelderMeadIndividual;
    TAKE(real, Record<Real>::take(in));
    nm::NelderMeadState s{.real = std::move(*real)};
    std::vector<std::uint64_t> free;
    if (auto ok = take_counts(in, free); !ok) return reject(ok.error());
    s.free_genes.assign(free.begin(), free.end());
    TAKE(kind, in.take_variant());
    if (*kind > 2) return reject();
    s.coefficients.kind = static_cast<CoefficientKind>(*kind);
    std::vector<double*> coefficients;
    if (s.coefficients.kind == CoefficientKind::Custom)
        coefficients = {&s.coefficients.reflection, &s.coefficients.expansion, &s.coefficients.contraction,
                        &s.coefficients.shrink};
    coefficients.insert(coefficients.end(), {&s.reflection, &s.expansion, &s.contraction, &s.shrink});
    for (double* c : coefficients) {
        TAKE(value, in.take_f64());
        *c = *value;
    }
    TAKE(steps, in.take_f64_seq());
    s.step_sizes = std::move(*steps);
    TAKE(tolerance, in.take_f64());
    TAKE(restarts, take_restarts(in));
    TAKE(speculative, in.take_bool());
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    if (auto ok = take_seq(in, s.simplex); !ok) return reject(ok.error());
    TAKE(operation, in.take_variant());
    if (*operation > 5) return reject();
    if (auto ok = take_seq(in, s.trials); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, s.discarded); !ok) return reject(ok.error());
    TAKE(converged, in.take_bool());
    TAKE(restart_count, in.take_varint(Width::U64));
    TAKE(iterations, in.take_varint(Width::U64));
    TAKE(reevaluating, in.take_bool());
    TAKE(initialised, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    s.tolerance = *tolerance;
    s.restarts = *restarts;
    s.speculative = *speculative;
    s.minimize = *minimize;
    s.seed = *seed;
    s.rng = std::move(*rng);
    s.operation = static_cast<Operation>(*operation);
    s.converged = *converged;
    s.restart_count = *restart_count;
    s.iterations = *iterations;
    s.reevaluating = *reevaluating;
    s.initialised = *initialised;
    s.asked = tail->asked;
    s.pending = std::move(tail->pending);
    s.generation = tail->generation;
    s.evaluations = tail->evaluations;
    s.best = std::move(tail->best);
    s.last_improvement = tail->last_improvement;
    return s;
}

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

void Codec<nm::NelderMead>::encode(PayloadWriter& out, const A& method) { put_nelder_mead_state(out, method.state()); }

auto Codec<nm::NelderMead>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_nelder_mead_state(in));
    if (!nelder_mead_state_valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

}  // namespace quorlane::checkpoint
