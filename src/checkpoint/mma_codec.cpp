#include "checkpoint/mma_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace mm = algorithm::mma;

namespace {

void mma_put_f64s(PayloadWriter& out, const std::vector<double>& values) { Record<Real::Genome>::put(out, values); }

}  // namespace

void put_mma_state(PayloadWriter& out, const mm::MmaState& s) {
    using Individual = mm::MmaIndividual;
    Record<Real>::put(out, s.real);
    out.put_variant(static_cast<std::uint32_t>(s.method));
    for (double v : {s.asymptote_initial, s.asymptote_decrease, s.asymptote_increase, s.move_limit, s.constraint_cost,
                     s.kkt_tolerance, s.step_tolerance})
        out.put_f64(v);
    out.put_bool(s.restoration);
    out.put_bool(s.parallel_sums);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    out.put_option(s.constraint_count.has_value());
    if (s.constraint_count) out.put_varint(*s.constraint_count);
    out.put_seq(1);
    Record<Individual>::put(out, s.trial);
    mma_put_f64s(out, s.values);
    mma_put_f64s(out, s.gradient);
    mma_put_f64s(out, s.jacobian);
    mma_put_f64s(out, s.asymptotes.lower);
    mma_put_f64s(out, s.asymptotes.upper);
    mma_put_f64s(out, s.asymptotes.previous);
    mma_put_f64s(out, s.asymptotes.before_previous);
    out.put_varint(s.asymptotes.iterates);
    mma_put_f64s(out, s.rho);
    mma_put_f64s(out, s.magnitudes);
    mma_put_f64s(out, s.multipliers);
    Record<Individual>::put(out, s.current);
    mma_put_f64s(out, s.approximations);
    mma_put_f64s(out, s.trial_magnitudes);
    out.put_f64(s.approximation_distance);
    out.put_f64(s.move_scale);
    out.put_variant(static_cast<std::uint32_t>(s.phase));
    if (s.phase == mm::MmaPhase::Restoring) out.put_varint(s.restoration_attempts);
    out.put_option(s.converged.has_value());
    if (s.converged) out.put_variant(*s.converged ? 1 : 0);
    out.put_f64(s.kkt_residual);
    out.put_varint(s.iterations);
    out.put_varint(s.inner_count);
    out.put_varint(s.inner_iterations);
    out.put_bool(s.reevaluating);
    out.put_bool(s.pending);
    out.put_bool(s.rejected);
    out.put_varint(s.tell_count);
    out.put_varint(s.evaluation_count);
    put_option(out, s.best);
    out.put_varint(s.improved_at);
}

Decoded<mm::MmaState> take_mma_state(PayloadReader& in) {
    using Individual = mm::MmaIndividual;
    TAKE(real, Record<Real>::take(in));
    mm::MmaState s{.real = std::move(*real)};
    TAKE(method, take_choice(in));
    s.method = *method ? mm::MmaMethod::Gcmma : mm::MmaMethod::Mma;
    for (double* v : {&s.asymptote_initial, &s.asymptote_decrease, &s.asymptote_increase, &s.move_limit,
                      &s.constraint_cost, &s.kkt_tolerance, &s.step_tolerance}) {
        TAKE(read, in.take_f64());
        *v = *read;
    }
    TAKE(restoration, in.take_bool());
    TAKE(parallel_sums, in.take_bool());
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(counted, in.take_option());
    if (*counted) {
        TAKE(count, in.take_varint(Width::U64));
        s.constraint_count = *count;
    }
    std::vector<Individual> points;
    if (auto ok = take_seq(in, points); !ok) return reject(ok.error());
    if (points.size() != 1) return reject();
    s.trial = std::move(points[0]);
    for (std::vector<double>* list : {&s.values, &s.gradient, &s.jacobian, &s.asymptotes.lower, &s.asymptotes.upper,
                                      &s.asymptotes.previous, &s.asymptotes.before_previous}) {
        TAKE(read, in.take_f64_seq());
        *list = std::move(*read);
    }
    TAKE(iterates, in.take_varint(Width::U64));
    s.asymptotes.iterates = *iterates;
    for (std::vector<double>* list : {&s.rho, &s.magnitudes, &s.multipliers}) {
        TAKE(read, in.take_f64_seq());
        *list = std::move(*read);
    }
    TAKE(current, Record<Individual>::take(in));
    s.current = std::move(*current);
    for (std::vector<double>* list : {&s.approximations, &s.trial_magnitudes}) {
        TAKE(read, in.take_f64_seq());
        *list = std::move(*read);
    }
    TAKE(distance, in.take_f64());
    TAKE(move_scale, in.take_f64());
    TAKE(phase, in.take_variant());
    if (*phase > 3) return reject();
    s.phase = static_cast<mm::MmaPhase>(*phase);
    if (s.phase == mm::MmaPhase::Restoring) {
        TAKE(attempts, in.take_varint(Width::U32));
        s.restoration_attempts = static_cast<std::uint32_t>(*attempts);
    }
    TAKE(stopped, in.take_option());
    if (*stopped) {
        TAKE(why, take_choice(in));
        s.converged = *why;
    }
    TAKE(kkt_residual, in.take_f64());
    TAKE(iterations, in.take_varint(Width::U64));
    TAKE(inner_count, in.take_varint(Width::U64));
    TAKE(inner_iterations, in.take_varint(Width::U64));
    TAKE(reevaluating, in.take_bool());
    TAKE(pending, in.take_bool());
    TAKE(rejected, in.take_bool());
    TAKE(tell_count, in.take_varint(Width::U64));
    TAKE(evaluation_count, in.take_varint(Width::U64));
    TAKE(best, take_option<Individual>(in));
    TAKE(improved_at, in.take_varint(Width::U64));
    s.restoration = *restoration;
    s.parallel_sums = *parallel_sums;
    s.minimize = *minimize;
    s.seed = *seed;
    s.approximation_distance = *distance;
    s.move_scale = *move_scale;
    s.kkt_residual = *kkt_residual;
    s.iterations = *iterations;
    s.inner_count = *inner_count;
    s.inner_iterations = *inner_iterations;
    s.reevaluating = *reevaluating;
    s.pending = *pending;
    s.rejected = *rejected;
    s.tell_count = *tell_count;
    s.evaluation_count = *evaluation_count;
    s.best = std::move(*best);
    s.improved_at = *improved_at;
    return s;
}

bool mma_state_valid(const mm::MmaState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    // The constructor's ranges.
    if (kind.free_genes().empty()) return false;
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!(s.asymptote_initial > 0.0 && finite(s.asymptote_initial))) return false;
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
    if (!s.constraint_count) {
        if (!all_of_size({&s.values, &s.gradient, &s.jacobian, &a.lower, &a.upper, &a.previous, &a.before_previous,
                          &s.rho, &s.magnitudes, &s.multipliers, &s.approximations, &s.trial_magnitudes},
                         0))
            return false;
        // Nothing was told yet: the start point is what an ask hands out.
        if (s.phase != mm::MmaPhase::Start || s.reevaluating) return false;
    } else {
        const std::uint64_t m = *s.constraint_count;
        if (!mm::Mma::state_sizable(m, n)) return false;
        if (!all_of_size({&s.values, &s.rho, &s.magnitudes, &s.approximations, &s.trial_magnitudes}, m + 1)) return false;
        if (!all_of_size({&s.multipliers}, m) || !all_of_size({&s.jacobian}, m * n)) return false;
        if (!all_of_size({&s.gradient, &a.lower, &a.upper, &a.previous, &a.before_previous}, n)) return false;
    }
    if (s.phase == mm::MmaPhase::Restoring && s.restoration_attempts >= mm::Mma::restoration_steps) return false;
    return true;
}

void Codec<mm::Mma>::encode(PayloadWriter& out, const A& method) { put_mma_state(out, method.state()); }

auto Codec<mm::Mma>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_mma_state(in));
    if (!mma_state_valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

}  // namespace quorlane::checkpoint
