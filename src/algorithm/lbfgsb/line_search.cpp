/*
 * Searches along a descent direction for an acceptable step, one trial at a time, while the caller
 * evaluates the function. After create() has checked the settings, each observe() takes the value
 * and slope at step(), updates the best end stx_ and the other end sty_, and returns the next step
 * or a final outcome. Candidates come from cubic_step() and secant formulas and pass through
 * admit(), which holds them in the step range and off steps that gave non-finite values. state()
 * and from_state() save and resume a search between trials.
 */
#include "algorithm/lbfgsb/line_search.hpp"

#include <cmath>
#include <utility>
#include <fmt/format.h>

#include "float_text.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::lbfgsb {
namespace {

bool is_finite(double v) { return std::isfinite(v); }

// The minimiser of the cubic through (a, fa, ga) and (b, fb, gb), if it exists.
std::optional<double> cubic_step(double a, double fa, double ga, double b, double fb, double gb,
                                 bool* counts = nullptr) {
    // With t = (x - a) / delta the cubic is fa + cg·t + B·t² + A·t³. For a = 0, b = 1, fa = fb =
    // 0, ga = -1 and gb = 1 this gives cg = -1, B = 1, A = 0, and so t = 0.5.
    const double delta = b - a;
    const double cg = ga * delta;
    const double B = 3.0 * (fb - fa) - 2.0 * cg - gb * delta;
    const double A = gb * delta + cg - 2.0 * (fb - fa);
    double s = 0.0;
    // Scaling by the largest coefficient keeps the squares below from overflowing. If all are zero
    // the curve is flat and has no minimiser.
    for (double v : {std::fabs(B), std::fabs(A), std::fabs(cg)})
        if (v == v && v > s) s = v;
    if (!(is_finite(s) && s > 0.0)) return std::nullopt;
    const double bp = B / s, ap = 3.0 * A / s, cp = cg / s;
    double d = bp * bp - cp * ap;
    // True when the cubic has a stationary point and rises without limit in the direction from a
    // to b.
    if (counts != nullptr) *counts = !(d < 0.0) && A > 0.0;
    if (d <= 0.0) d = 0.0;
    const double root = std::sqrt(d);
    // Both forms are the same root; choosing by the sign of bp avoids subtracting nearly equal
    // numbers. A zero divisor gives a non-finite step, rejected below.
    const double t = bp >= 0.0 ? -cp / (bp + root) : (root - bp) / ap;
    const double step = a + t * delta;
    if (!is_finite(step)) return std::nullopt;
    return step;
}

LineSearchOutcome converged(double step) { return {LineSearchOutcome::Kind::Converged, step, LineSearchEnd::MaxStep}; }
LineSearchOutcome stopped(LineSearchEnd end, double step) { return {LineSearchOutcome::Kind::Stopped, step, end}; }
LineSearchOutcome next(double step) { return {LineSearchOutcome::Kind::Continue, step, LineSearchEnd::MaxStep}; }

}  // namespace

LineSearchState LineSearch::state() const {
    return {.settings = settings_,
            .start_value = finit_,
            .start_derivative = ginit_,
            .best_step = stx_,
            .best_value = fx_,
            .best_derivative = dx_,
            .other_step = sty_,
            .other_value = fy_,
            .other_derivative = dy_,
            .bracketed = bracketed_,
            .second_stage = stage2_,
            .width = width_,
            .previous_width = previous_width_,
            .interval_low = stmin_,
            .interval_high = stmax_,
            .step = stp_,
            .trials = trials_,
            .too_long = upper_limit_,
            .too_short = lower_limit_,
            .outcome = outcome_};
}

// Takes the fields as given, without the checks of create(). A new field must be added both here
// and in state(), or a resumed search would lose it.
LineSearch LineSearch::from_state(const LineSearchState& s) {
    LineSearch out;
    out.settings_ = s.settings;
    out.finit_ = s.start_value;
    out.ginit_ = s.start_derivative;
    out.stx_ = s.best_step;
    out.fx_ = s.best_value;
    out.dx_ = s.best_derivative;
    out.sty_ = s.other_step;
    out.fy_ = s.other_value;
    out.dy_ = s.other_derivative;
    out.bracketed_ = s.bracketed;
    out.stage2_ = s.second_stage;
    out.width_ = s.width;
    out.previous_width_ = s.previous_width;
    out.stmin_ = s.interval_low;
    out.stmax_ = s.interval_high;
    out.stp_ = s.step;
    out.trials_ = s.trials;
    out.upper_limit_ = s.too_long;
    out.lower_limit_ = s.too_short;
    out.outcome_ = s.outcome;
    return out;
}

Result<LineSearch> LineSearch::create(const LineSearchSettings& s, double value, double derivative,
                                      double initial_step) {
    auto out_of = [](const char* name, double v) {
        return fail(Error::invalid_setting(name, fmt::format("must be between 0 and 1 (exclusive), got {}",
                                                             float_display(v))));
    };
    if (!(s.ftol > 0.0 && s.ftol < 1.0)) return out_of("ftol", s.ftol);
    if (!(s.gtol > 0.0 && s.gtol < 1.0)) return out_of("gtol", s.gtol);
    for (const auto& [name, v] : {std::pair{"xtol", s.xtol}, std::pair{"min_step", s.min_step}})
        if (Status ok = settings::check_finite_at_least_0(name, v); !ok) return fail(std::move(ok).error());
    if (!is_finite(s.max_step) || s.max_step < s.min_step)
        return fail(Error::invalid_setting("max_step", fmt::format("must be finite and at least min_step ({}), got {}",
                                                                   float_display(s.min_step),
                                                                   float_display(s.max_step))));
    if (Status ok = settings::check_at_least_1_got_0("max_trials", s.max_trials); !ok)
        return fail(std::move(ok).error());
    if (!is_finite(value))
        return fail(Error::invalid_setting("value", fmt::format("φ(0) must be finite, got {}", float_display(value))));
    if (!is_finite(derivative) || !(derivative < 0.0))
        return fail(Error::invalid_setting(
            "derivative", fmt::format("φ′(0) must be finite and negative (a descent direction), got {}",
                                      float_display(derivative))));
    if (!(initial_step > 0.0) || initial_step < s.min_step || initial_step > s.max_step)
        return fail(Error::invalid_setting(
            "initial_step", fmt::format("must be positive and between min_step ({}) and max_step ({}), got {}",
                                        float_display(s.min_step), float_display(s.max_step),
                                        float_display(initial_step))));
    LineSearch ls;
    ls.settings_ = s;
    ls.finit_ = value;
    ls.ginit_ = derivative;
    ls.stx_ = 0.0, ls.fx_ = value, ls.dx_ = derivative;
    ls.sty_ = 0.0, ls.fy_ = value, ls.dy_ = derivative;
    // Until a bracket exists these bound the extrapolation: a first step of 1 gives 2.1 to 5.
    ls.stmin_ = initial_step + 1.1 * initial_step;
    ls.stmax_ = initial_step + 4.0 * initial_step;
    ls.stp_ = initial_step;
    return ls;
}

// Moves a step at or past a non-finite limit to halfway between stx_ and that limit, then clamps
// it to the step range. The clamp can push it back, hence the second test: with stx_ = 0, a limit
// of 1 and min_step = 1, a wanted 1.5 becomes 0.5, then 1, and nothing is returned.
std::optional<double> LineSearch::admit(double v) const {
    if (upper_limit_ && v >= *upper_limit_) v = stx_ + 0.5 * (*upper_limit_ - stx_);
    else if (lower_limit_ && v <= *lower_limit_) v = stx_ + 0.5 * (*lower_limit_ - stx_);
    v = std::min(std::max(v, settings_.min_step), settings_.max_step);
    if (upper_limit_ && !(v < *upper_limit_)) return std::nullopt;
    if (lower_limit_ && !(v > *lower_limit_)) return std::nullopt;
    return v;
}

LineSearchOutcome LineSearch::observe(double f, double g) {
    // A final outcome is repeated unchanged, and the call does not count as a trial.
    if (outcome_) return *outcome_;
    ++trials_;
    auto store = [this](LineSearchOutcome o) {
        outcome_ = o;
        return o;
    };
    const double stp = stp_;
    const double gtest = settings_.ftol * ginit_;
    // The sufficient decrease line: with φ(0) = 10, slope -2, ftol = 1e-4 and step 1, the value
    // may be at most 9.9998.
    const double ftest = finit_ + stp * gtest;

    if (!is_finite(f) || !is_finite(g)) {
        // The failed step becomes a limit on its own side of stx_, and the next trial is tried
        // halfway back.
        if (stp > stx_) upper_limit_ = upper_limit_ ? std::min(*upper_limit_, stp) : stp;
        else lower_limit_ = lower_limit_ ? std::max(*lower_limit_, stp) : stp;
        if (trials_ >= settings_.max_trials) return store(stopped(LineSearchEnd::TrialLimit, stx_));
        const std::optional<double> v = admit(stx_ + 0.5 * (stp - stx_));
        if (!v || *v == stx_) return store(stopped(LineSearchEnd::NonFinite, stx_));
        if (!bracketed_) {
            stmin_ = *v + 1.1 * (*v - stx_);
            stmax_ = *v + 4.0 * (*v - stx_);
        }
        stp_ = *v;
        return next(*v);
    }

    if (f <= ftest && std::fabs(g) <= -settings_.gtol * ginit_) return store(converged(stp));
    // Exact comparison works because admit() clamps to max_step itself. The function still falls
    // fast enough, but no longer step is allowed.
    if (f <= ftest && stp == settings_.max_step && g <= gtest) return store(stopped(LineSearchEnd::MaxStep, stp));
    if (stp == settings_.min_step && (f > ftest || g >= gtest)) return store(stopped(LineSearchEnd::MinStep, stp));
    if (f <= ftest && g > 0.0) stage2_ = true;

    // The values the step is computed from: the modified function in the first stage.
    const bool modified = f > ftest && !stage2_ && f <= fx_;
    // Subtracting the slope gtest turns sufficient decrease into plain decrease. These values
    // serve the case tests and formulas; stx_ and sty_ keep the real ones.
    auto mf = [&](double sigma, double v) { return modified ? v - sigma * gtest : v; };
    auto mg = [&](double v) { return modified ? v - gtest : v; };
    const double fxm = mf(stx_, fx_), dxm = mg(dx_);
    const double fym = mf(sty_, fy_), dym = mg(dy_);
    const double fm = mf(stp, f), gm = mg(g);

    double stpf;
    // A higher value than the best brackets a minimum between the two. The cubic step is used if
    // it is nearer stx_, otherwise the mean of both. For stx_ = 0, value 0, slope -1 and a trial
    // value of 1 at step 1, stpq is 0.25.
    if (fm > fxm) {
        const double stpq = stx_ + 0.5 * (stp - stx_) * dxm / ((fxm - fm) / (stp - stx_) + dxm);
        const std::optional<double> c = cubic_step(stx_, fxm, dxm, stp, fm, gm);
        if (c) stpf = std::fabs(*c - stx_) < std::fabs(stpq - stx_) ? *c : *c + 0.5 * (stpq - *c);
        else stpf = stpq;
        sty_ = stp, fy_ = f, dy_ = g;
        bracketed_ = true;
    } else {
        const bool opposite = (gm < 0.0 && dxm > 0.0) || (gm > 0.0 && dxm < 0.0);
        // Slopes of opposite sign also enclose a minimum; the candidate farther from stp is used.
        if (opposite) {
            const double stpq = stx_ + (dxm / (dxm - gm)) * (stp - stx_);
            const std::optional<double> c = cubic_step(stx_, fxm, dxm, stp, fm, gm);
            stpf = c && std::fabs(stpq - stp) <= std::fabs(*c - stp) ? *c : stpq;
        } else if (std::fabs(gm) < std::fabs(dxm)) {
            // The slope keeps its sign but flattens, so the cubic counts only if its minimiser
            // lies beyond stp.
            const double stpq = stx_ + (dxm / (dxm - gm)) * (stp - stx_);
            bool counts = false;
            std::optional<double> c = cubic_step(stx_, fxm, dxm, stp, fm, gm, &counts);
            if (c && !(stp > stx_ ? *c > stp : *c < stp)) counts = false;
            if (!c) counts = false;
            if (!bracketed_) {
                // Without a bracket the farther candidate is taken and held within the
                // extrapolation bounds.
                const double cc = counts ? *c : (stp > stx_ ? stmax_ : stmin_);
                stpf = std::fabs(stpq - stp) < std::fabs(cc - stp) ? cc : stpq;
                stpf = std::min(std::max(stpf, stmin_), stmax_);
            } else {
                // With a bracket the nearer candidate is taken, at most 66% of the way to sty_:
                // for stp = 1 and sty_ = 2 the cap is 1.66.
                stpf = counts && std::fabs(*c - stp) < std::fabs(stpq - stp) ? *c : stpq;
                const double b = stp + 0.66 * (sty_ - stp);
                stpf = stp > stx_ ? std::min(stpf, b) : std::max(stpf, b);
            }
        } else {
            // The slope does not flatten, so the last two points do not locate a minimum:
            // interpolate towards sty_, or jump to an extrapolation bound.
            if (bracketed_) {
                const std::optional<double> c = cubic_step(stp, fm, gm, sty_, fym, dym);
                stpf = c ? *c : stp + 0.5 * (sty_ - stp);
            } else {
                stpf = stp > stx_ ? stmax_ : stmin_;
            }
        }
        // If the function falls from stp back towards stx_, the old best becomes the other end.
        // This must come before stx_ is overwritten.
        if ((stx_ > stp && gm < 0.0) || (stx_ < stp && gm > 0.0)) {
            sty_ = stx_, fy_ = fx_, dy_ = dx_;
            bracketed_ = true;
        }
        stx_ = stp, fx_ = f, dx_ = g;
    }

    // Tested after the ends are updated, so that the last trial can still be the step returned.
    if (trials_ >= settings_.max_trials) return store(stopped(LineSearchEnd::TrialLimit, stx_));

    if (!bracketed_) {
        stmin_ = stpf + 1.1 * (stpf - stx_);
        stmax_ = stpf + 4.0 * (stpf - stx_);
    } else {
        const double w = std::fabs(sty_ - stx_);
        // previous_width_ dates from two updates ago. If it was 1 and the bracket is now 0.7 wide,
        // it shrank too little and is bisected.
        if (previous_width_ && 0.66 * *previous_width_ <= w) stpf = stx_ + 0.5 * (sty_ - stx_);
        previous_width_ = width_;
        width_ = w;
        stmin_ = std::min(stx_, sty_);
        stmax_ = std::max(stx_, sty_);
    }

    const std::optional<double> v = admit(stpf);
    if (!v) return store(stopped(LineSearchEnd::NonFinite, stx_));
    if (!bracketed_) {
        if (*v > stx_) {
            stp_ = *v;
            return next(*v);
        }
        return store(stopped(LineSearchEnd::MaxStep, stx_));
    }
    if (stmax_ - stmin_ <= settings_.xtol * stmax_) return store(stopped(LineSearchEnd::Tolerance, stx_));
    // The step must lie strictly inside, as both ends are already known.
    if (stmin_ < *v && *v < stmax_) {
        stp_ = *v;
        return next(*v);
    }
    return store(stopped(LineSearchEnd::NoProgress, stx_));
}

}  // namespace quorlane::algorithm::lbfgsb
