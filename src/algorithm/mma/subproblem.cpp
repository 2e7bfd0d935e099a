// The MMA subproblem: per-gene terms, chunked dual sums, projected Newton on the
// multipliers and the recovery of the trial point.

#include "algorithm/mma/subproblem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "algorithm/nan_rules.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/triangular.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::mma {
namespace {

// Turns the multipliers into a concave maximisation and maps its answer back to a point. For given
// multipliers each gene has a closed-form minimising step, so one pass over the genes yields the
// dual's value, gradient and Hessian. From solve, newton picks the free multipliers and a
// direction, and line_search evaluates the dual along it, leaving the accepted point in the
// workspace for newton to swap in. Once the multipliers settle, solve recomputes every gene's step
// and sums the approximations there. The passes read `terms`, so gene_terms has to run before
// solve.
constexpr double infinity = std::numeric_limits<double>::infinity();

// A NaN fails the comparison and gives 0.
double positive_part(double x) { return x > 0.0 ? x : 0.0; }

}  // namespace

void DualValue::resize(std::size_t m) {
    gradient.resize(m, 0.0);
    scale.resize(m, 0.0);
    hessian.resize(m * m, 0.0);
}

// `partial` is left out because its size depends on the chunk count, so dual grows it; `terms` is
// the caller's to fill through gene_terms.
void DualWorkspace::resize(std::size_t m) {
    current.resize(m);
    trial.resize(m);
    best.resize(m);
    reduced.resize(m * m, 0.0);
    rhs.resize(m, 0.0);
    direction.resize(m, 0.0);
    trial_multipliers.resize(m, 0.0);
    best_multipliers.resize(m, 0.0);
    pairs.resize(2 * (m + 1), 0.0);
    t.resize(m, 0.0);
    free.resize(m, 0);
}

void MmaSubproblem::gene_terms(std::vector<double>& out) const {
    const std::size_t count = n();
    out.resize(5 * count);
    for (std::size_t j = 0; j < count; ++j) {
        const double xj = x[j], range = high[j] - low[j];
        const double a = upper[j] - xj, b = xj - lower[j];
        // A gene whose bounds coincide keeps down = up = 0, so it cannot move, and w = 1 avoids
        // dividing by a zero range.
        double down = 0.0, up = 0.0, w = 1.0;
        if (range > 0.0) {
            // The factor 0.9 keeps steps away from the poles: a − delta and b + delta keep at
            // least a tenth of a and b, so later divisions stay finite. With x = 0.5 in [0, 1],
            // asymptotes 0 and 1 and move 0.5, the limits are −0.45 and 0.45.
            down = max_ignoring_nan(max_ignoring_nan(low[j] - xj, -0.9 * b), -move * range);
            up = min_ignoring_nan(min_ignoring_nan(high[j] - xj, 0.9 * a), move * range);
            w = 1.0 / range;
        }
        double* row = out.data() + 5 * j;
        row[0] = a;
        row[1] = b;
        row[2] = down;
        row[3] = up;
        row[4] = w;
    }
}

void MmaSubproblem::coefficients(std::size_t j, std::span<double> pairs) const {
    const std::size_t count = n(), constraints = m();
    const double w = terms[5 * j + 4];
    for (std::size_t i = 0; i <= constraints; ++i) {
        const double d = i == 0 ? gradient[j] : jacobian[(i - 1) * count + j];
        // rho adds the same amount to p and q, which raises the curvature without changing the
        // slope at x; w scales it by the gene's range.
        const double r = rho[i] * w;
        const double plus = positive_part(d), minus = positive_part(-d);
        // p − q equals d, so each approximation has the true derivative at x. For d = 2 and r = 0
        // the pair is 2.002 and 0.002; the small share keeps both sides curved even when d has one
        // sign.
        pairs[2 * i] = 1.001 * plus + 0.001 * minus + r;
        pairs[2 * i + 1] = 0.001 * plus + 1.001 * minus + r;
    }
}

double MmaSubproblem::gene_step(std::size_t j, std::span<const double> lambda, std::span<const double> pairs) const {
    const double* term = terms.data() + 5 * j;
    const double a = term[0], b = term[1], down = term[2], up = term[3];
    if (!(down < up)) return down;  // a fixed gene, or a point pinned by its move limits
    double p = pairs[0], q = pairs[1];
    for (std::size_t i = 0; i < lambda.size(); ++i) {
        p += lambda[i] * pairs[2 * (i + 1)];
        q += lambda[i] * pairs[2 * (i + 1) + 1];
    }
    const double sp = std::sqrt(p), sq = std::sqrt(q);
    // Root of the Lagrangian's derivative, p·a²/(a − step)² = q·b²/(b + step)². With a = b = 0.5,
    // p = 1 and q = 4 this gives 0.25·1/1.5 ≈ 0.167, towards the side where the function falls.
    const double step = a * b * (sq - sp) / (a * sp + b * sq);
    return clamp_keeping_nan(step, down, up);
}

void MmaSubproblem::chunk_sums(std::size_t k, std::span<const double> lambda, std::span<double> slot,
                               std::span<double> pairs, std::span<double> t) const {
    const std::size_t constraints = m();
    const std::size_t begin = k * chunk_genes, end = std::min(n(), begin + chunk_genes);
    // The chunk buffer is reused from one evaluation to the next, so old sums have to be cleared
    // before adding.
    for (double& v : slot) v = 0.0;
    double* grad = slot.data() + 1;
    double* scale = grad + constraints;
    double* hess = scale + constraints;
    for (std::size_t j = begin; j < end; ++j) {
        coefficients(j, pairs);
        const double* term = terms.data() + 5 * j;
        const double a = term[0], b = term[1], down = term[2], up = term[3];
        double p = pairs[0], q = pairs[1];
        for (std::size_t i = 0; i < constraints; ++i) {
            p += lambda[i] * pairs[2 * (i + 1)];
            q += lambda[i] * pairs[2 * (i + 1) + 1];
        }
        double delta = down;
        if (down < up) {
            const double sp = std::sqrt(p), sq = std::sqrt(q);
            // Same step as gene_step, worked out inline because p and q are needed again for the
            // value and the curvature below.
            delta = clamp_keeping_nan(a * b * (sq - sp) / (a * sp + b * sq), down, up);
        }
        // With these ratios delta·(p·ru − q·rl) is the change of an approximation from x, zero at
        // delta = 0; the values at x are added once, in dual.
        const double ru = a / (a - delta), rl = b / (b + delta);
        slot[0] += delta * (p * ru - q * rl);
        const double size = std::fabs(delta);
        for (std::size_t i = 0; i < constraints; ++i) {
            const double pi = pairs[2 * (i + 1)], qi = pairs[2 * (i + 1) + 1];
            grad[i] += delta * (pi * ru - qi * rl);
            scale[i] += size * (pi * ru + qi * rl);
        }
        // Only a gene strictly inside its limits shifts when the multipliers change, so clamped
        // genes add nothing to the Hessian.
        if (constraints > 0 && down < delta && delta < up) {
            for (std::size_t i = 0; i < constraints; ++i)
                t[i] = pairs[2 * (i + 1)] * ru * ru - pairs[2 * (i + 1) + 1] * rl * rl;
            // Second derivative of the Lagrangian in delta. t holds each constraint's first
            // derivative, so the minimiser's response to the multipliers gives the Hessian term
            // −t·tᵀ/h.
            const double h = 2.0 * (p * ru * ru / (a - delta) + q * rl * rl / (b + delta));
            for (std::size_t i = 0; i < constraints; ++i)
                for (std::size_t l = 0; l < constraints; ++l) hess[i * constraints + l] -= t[i] * t[l] / h;
        }
    }
}

double MmaSubproblem::dual(std::span<const double> lambda, DualValue& out, std::vector<double>& partial,
                           std::span<double> pairs, std::span<double> t) const {
    const std::size_t constraints = m(), count = chunks();
    // 1 + m + m + m² values make (m + 1)²; for m = 2 that is 1 + 2 + 2 + 4 = 9.
    const std::size_t width = (constraints + 1) * (constraints + 1);
    if (partial.size() < count * width) partial.resize(count * width, 0.0);
    const auto slot = [&](std::size_t k) { return std::span<double>(partial).subspan(k * width, width); };
    if (parallel_sums && count > 1) {
        pool::parallel_for(count, [&](std::size_t k) {
            // Chunks on the pool run at the same time, so each needs its own scratch; the shared
            // pairs and t serve the serial path only.
            std::vector<double> own_pairs(2 * (constraints + 1)), own_t(constraints);
            chunk_sums(k, lambda, slot(k), own_pairs, own_t);
        });
    } else {
        for (std::size_t k = 0; k < count; ++k) chunk_sums(k, lambda, slot(k), pairs, t);
    }
    out.resize(constraints);
    double value = 0.0;
    for (double& v : out.gradient) v = 0.0;
    for (double& v : out.scale) v = 0.0;
    for (double& v : out.hessian) v = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::span<const double> s = slot(k);
        value += s[0];
        for (std::size_t i = 0; i < constraints; ++i) {
            out.gradient[i] += s[1 + i];
            out.scale[i] += s[1 + constraints + i];
        }
        for (std::size_t e = 0; e < constraints * constraints; ++e) out.hessian[e] += s[1 + 2 * constraints + e];
    }
    value += values[0];
    for (std::size_t i = 0; i < constraints; ++i) {
        const double f = values[i + 1];
        out.gradient[i] += f;
        out.scale[i] += std::fabs(f);
        value += lambda[i] * f;
        // The elastic variable is positive only when a multiplier exceeds its linear cost, and
        // then equals the excess e. With cost 1000 and lambda 1003, the gradient drops by 3 and
        // the value by 4.5.
        if (lambda[i] > cost) {
            const double e = lambda[i] - cost;
            out.gradient[i] -= e;
            out.scale[i] += e;
            out.hessian[i * constraints + i] -= 1.0;
            value -= 0.5 * e * e;
        }
    }
    out.value = value;
    return value;
}

namespace {

// The line search of one Newton step along d from lambda (dual D, slope v > 0).
// Returns false when the solve is to stop; on success trial_multipliers and trial
// hold the accepted point.
bool line_search(const MmaSubproblem& problem, DualWorkspace& w, std::span<const double> lambda, double v) {
    const std::size_t m = lambda.size();
    const std::vector<double>& d = w.direction;
    // The largest step before some multiplier reaches zero; it stays infinite when no component of
    // d is negative.
    double limit = infinity;
    for (std::size_t i = 0; i < m; ++i)
        if (d[i] < 0.0) limit = std::min(limit, lambda[i] / -d[i]);
    double t = std::min(limit, 1.0);
    double lo = 0.0, hi = infinity, slope_lo = v, slope_hi = std::numeric_limits<double>::quiet_NaN();
    enum class Moved { None, Low, High } last = Moved::None;
    bool have_best = false;
    for (int evaluated = 0;;) {
        for (std::size_t i = 0; i < m; ++i) {
            // The multiplier that sets the limit is put at exactly zero, since rounding in lambda
            // + t·d could leave a tiny positive rest and keep it in the free set.
            if (t >= limit && d[i] < 0.0 && t >= lambda[i] / -d[i])
                w.trial_multipliers[i] = 0.0;
            else
                w.trial_multipliers[i] = positive_part(lambda[i] + t * d[i]);
        }
        problem.dual(w.trial_multipliers, w.trial, w.partial, w.pairs, w.t);
        ++evaluated;
        double slope = 0.0;
        for (std::size_t i = 0; i < m; ++i) slope += w.trial.gradient[i] * d[i];
        // Accepts once the slope has fallen to a tenth of its start, or when the dual still rises
        // at the limit, where no longer step is allowed.
        if (std::fabs(slope) <= 0.1 * v || (t >= limit && slope >= 0.0)) return true;
        if (slope > 0.0) {
            // A positive slope on a concave function means the dual is still above its start, so
            // this point is kept as a fallback.
            std::swap(w.best, w.trial);
            w.best_multipliers.assign(w.trial_multipliers.begin(), w.trial_multipliers.end());
            have_best = true;
            // When the same end moves twice running, halving the other end's slope pulls the next
            // secant point towards that stale end, so the bracket shrinks from both sides.
            if (last == Moved::Low) slope_hi *= 0.5;
            lo = t;
            slope_lo = slope;
            last = Moved::Low;
        } else {
            if (last == Moved::High) slope_lo *= 0.5;
            hi = t;
            slope_hi = slope;
            last = Moved::High;
        }
        // Without an upper end the step grows fourfold up to the limit; afterwards the secant rule
        // applies. Slopes 4 at 0 and −4 at 1 give t = 0.5.
        if (hi == infinity) {
            t = std::min(4.0 * t, limit);
        } else {
            const double width = hi - lo;
            t = lo + width * slope_lo / (slope_lo - slope_hi);
            t = clamp_keeping_nan(t, lo + 1e-12 * width, hi - 1e-12 * width);
        }
        // A NaN slope takes the else branch above and makes t NaN, so these comparisons fail and
        // the search ends.
        const bool go_on = lo < t && t < hi && evaluated < 40 && (hi == infinity || hi - lo > 1e-9 * hi);
        if (!go_on) break;
    }
    if (lo == 0.0 || !have_best) return false;
    std::swap(w.trial, w.best);
    w.trial_multipliers.assign(w.best_multipliers.begin(), w.best_multipliers.end());
    return true;
}

// The Newton direction on the free set F (workspace `free`, `count` entries): solves
// (−H_FF + τI)·d_F = g_F, d = 0 outside F. False when τ grew past every finite value.
bool newton_direction(const DualValue& dual, DualWorkspace& w, std::size_t count, std::size_t m) {
    double top = 0.0;
    for (std::size_t a = 0; a < count; ++a) top = max_ignoring_nan(top, -dual.hessian[w.free[a] * m + w.free[a]]);
    // The shift is tiny against the largest curvature. When no diagonal entry is positive, as when
    // every gene is clamped, tau = 1 and a zero Hessian makes the direction the gradient itself.
    double tau = top > 0.0 ? 1e-12 * top : 1.0;
    const std::span<double> matrix(w.reduced.data(), count * count);
    for (;;) {
        // Rebuilt for each tau, because the factorisation overwrites the matrix.
        for (std::size_t a = 0; a < count; ++a)
            for (std::size_t b = 0; b < count; ++b)
                matrix[a * count + b] = -dual.hessian[w.free[a] * m + w.free[b]] + (a == b ? tau : 0.0);
        if (linalg::cholesky(matrix, count)) break;
        tau *= 10.0;
        if (!(tau < infinity)) return false;
    }
    for (std::size_t a = 0; a < count; ++a) w.rhs[a] = dual.gradient[w.free[a]];
    linalg::solve_lower(matrix, count, w.rhs);
    linalg::solve_lower_transposed(matrix, count, w.rhs);
    for (double& v : w.direction) v = 0.0;
    for (std::size_t a = 0; a < count; ++a) w.direction[w.free[a]] = w.rhs[a];
    return true;
}

// On entry to each iteration w.current holds the dual at lambda; the swap at the end restores this
// without another evaluation. Early returns leave lambda at the last accepted point.
void newton(const MmaSubproblem& problem, DualWorkspace& w, std::vector<double>& lambda) {
    const std::size_t m = lambda.size();
    problem.dual(lambda, w.current, w.partial, w.pairs, w.t);
    for (int iteration = 0; iteration < 100; ++iteration) {
        const DualValue& dual = w.current;
        std::size_t count = 0;
        bool converged = true;
        // A multiplier at zero with a gradient that is not positive already satisfies optimality
        // and stays out. The others are tested against the size of their summed terms, so the
        // tolerance is relative to rounding in those sums.
        for (std::size_t i = 0; i < m; ++i)
            if (lambda[i] > 0.0 || dual.gradient[i] > 0.0) {
                w.free[count++] = i;
                if (!(std::fabs(dual.gradient[i]) <= 1e-12 * dual.scale[i])) converged = false;
            }
        if (count == 0 || converged) return;
        // Dropping an index changes the solution for the rest, so the direction is solved again
        // until none leaves. Afterwards only positive multipliers can decrease, which makes the
        // line search's limit positive.
        for (;;) {
            if (!newton_direction(dual, w, count, m)) return;
            // Multipliers at zero whose step would go negative leave the free set.
            std::size_t kept = 0;
            for (std::size_t a = 0; a < count; ++a) {
                const std::size_t i = w.free[a];
                if (lambda[i] > 0.0 || w.direction[i] >= 0.0) w.free[kept++] = i;
            }
            if (kept == count) break;
            if (kept == 0) return;
            count = kept;
        }
        double slope = 0.0;
        for (std::size_t i = 0; i < m; ++i) slope += dual.gradient[i] * w.direction[i];
        if (!(slope > 0.0)) return;
        if (!line_search(problem, w, lambda, slope)) return;
        bool same = true;
        for (std::size_t i = 0; i < m; ++i) same = same && w.trial_multipliers[i] == lambda[i];
        // The step was lost to rounding, so another iteration would repeat the same work.
        if (same) return;
        lambda.assign(w.trial_multipliers.begin(), w.trial_multipliers.end());
        std::swap(w.current, w.trial);
    }
}

}  // namespace

void solve(const MmaSubproblem& problem, DualWorkspace& workspace, std::vector<double>& multipliers,
           TrialPoint& trial) {
    const std::size_t m = problem.m(), n = problem.n();
    workspace.resize(m);
    multipliers.resize(m, 0.0);
    for (double& l : multipliers) l = positive_part(l);
    // Without constraints there are no multipliers to find, and the closed-form steps below
    // already solve the subproblem.
    if (m > 0) newton(problem, workspace, multipliers);

    trial.genome.resize(n);
    trial.values.assign(m + 1, 0.0);
    trial.magnitudes.assign(m + 1, 0.0);
    trial.distance = 0.0;
    const std::span<double> pairs(workspace.pairs);
    for (std::size_t j = 0; j < n; ++j) {
        problem.coefficients(j, pairs);
        const double* term = problem.terms.data() + 5 * j;
        const double a = term[0], b = term[1], w = term[4];
        const double xj = problem.x[j];
        // Adding the step to x can round past a bound, hence the second clamp; delta is then taken
        // from the stored gene so that the sums describe the actual trial point.
        const double moved = clamp_keeping_nan(xj + problem.gene_step(j, multipliers, pairs), problem.low[j],
                                               problem.high[j]);
        const double delta = moved - xj;
        trial.genome[j] = moved;
        const double ru = a / (a - delta), rl = b / (b + delta), size = std::fabs(delta);
        for (std::size_t i = 0; i <= m; ++i) {
            trial.values[i] += delta * (pairs[2 * i] * ru - pairs[2 * i + 1] * rl);
            trial.magnitudes[i] += size * (pairs[2 * i] * ru + pairs[2 * i + 1] * rl);
        }
        // This is the factor of rho in every approximation: raising rho[i] by r raises
        // approximation i at this point by r·distance. With a = b = 0.5, w = 1 and delta = 0.25 a
        // gene adds 0.0625/0.1875 ≈ 0.333.
        trial.distance += w * (a + b) * delta * delta / ((a - delta) * (b + delta));
    }
    for (std::size_t i = 0; i <= m; ++i) {
        trial.values[i] += problem.values[i];
        trial.magnitudes[i] += std::fabs(problem.values[i]);
    }
}

}  // namespace quorlane::algorithm::mma
