#pragma once
// The line search of L-BFGS-B: a Moré–Thuente search for a step that meets the strong
// Wolfe conditions, fed one trial at a time. The owner evaluates φ(α) = f(x + α·d) and
// φ′(α) at the step the search asks for and hands both to observe(); non-finite values
// shrink the step towards the best step found so far. Every dead end is a Stopped
// outcome carrying that best step (0 when no trial improved on the start).

#include <cstdint>
#include <optional>

#include "error.hpp"

namespace quorlane::algorithm::lbfgsb {

struct LineSearchSettings {
    double ftol = 1e-4;  // sufficient decrease
    double gtol = 0.9;   // curvature
    double xtol = 1e-10;
    double min_step = 0.0;
    double max_step = 1.0;
    std::uint64_t max_trials = 20;
};

enum class LineSearchEnd : std::uint8_t { MaxStep, MinStep, NoProgress, Tolerance, TrialLimit, NonFinite };

struct LineSearchOutcome {
    enum class Kind : std::uint8_t { Continue, Converged, Stopped };
    Kind kind = Kind::Continue;
    double step = 0;
    LineSearchEnd end = LineSearchEnd::MaxStep;  // meaningful for Stopped

    bool is_final() const { return kind != Kind::Continue; }
    friend bool operator==(const LineSearchOutcome&, const LineSearchOutcome&) = default;
};

// Everything a line search holds, in the order it is saved: the settings, the
// origin (value and slope at step 0), the two ends of the bracket as (step, value,
// slope), the stage flags, the last two widths, the interval the next trial lies
// in, the trial step and count, the non-finite limits, and the final outcome.
struct LineSearchState {
    LineSearchSettings settings;
    double start_value = 0, start_derivative = 0;
    double best_step = 0, best_value = 0, best_derivative = 0;
    double other_step = 0, other_value = 0, other_derivative = 0;
    bool bracketed = false, second_stage = false;
    std::optional<double> width, previous_width;
    double interval_low = 0, interval_high = 0;
    double step = 0;
    std::uint64_t trials = 0;
    std::optional<double> too_long, too_short;
    std::optional<LineSearchOutcome> outcome;
};

class LineSearch {
public:
    // InvalidSetting for a setting out of range, a non-finite φ(0), a φ′(0) that is not
    // a finite negative number, or a first step outside (0, max_step] ∩ [min_step, ·).
    static Result<LineSearch> create(const LineSearchSettings& settings, double value, double derivative,
                                     double initial_step);

    // The value and slope at the step asked last (the initial step at first).
    LineSearchOutcome observe(double f, double g);

    double step() const { return stp_; }
    std::uint64_t trials() const { return trials_; }
    double best_step() const { return stx_; }

    LineSearchState state() const;
    static LineSearch from_state(const LineSearchState& state);

private:
    LineSearch() = default;
    std::optional<double> admit(double v) const;

    LineSearchSettings settings_;
    double finit_ = 0, ginit_ = 0;
    double stx_ = 0, fx_ = 0, dx_ = 0;
    double sty_ = 0, fy_ = 0, dy_ = 0;
    bool bracketed_ = false, stage2_ = false;
    std::optional<double> width_, previous_width_;
    double stmin_ = 0, stmax_ = 0;
    double stp_ = 0;
    std::uint64_t trials_ = 0;
    std::optional<double> upper_limit_, lower_limit_;
    std::optional<LineSearchOutcome> outcome_;
};

}  // namespace quorlane::algorithm::lbfgsb
