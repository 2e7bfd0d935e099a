/*
 * Chooses how gradients are obtained and estimates them by finite differences within the gene
 * bounds. Gradients::resolve turns the automatic policy into a concrete one, and Stencil::create
 * accepts only the two finite-difference policies. A stencil is then used in order: points places
 * the moved coordinates around a center, point writes out each full genome to evaluate, and
 * gradient combines the fitness values in that same order. The coordinates, offsets and center are
 * kept between these calls, so a new center replaces what the later calls read.
 */
#include "gradient.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "float_text.hpp"

namespace quorlane {
namespace {

constexpr const char* setting = "gradients";

// NaN fails the first comparison, so it is refused along with zero, negative and infinite steps.
bool valid_step(double step) { return step > 0.0 && step < std::numeric_limits<double>::infinity(); }

Error invalid_step(double step) {
    return Error::invalid_setting(setting,
                                  fmt::format("a finite-difference step must be finite and above 0, got {}",
                                              float_display(step)));
}

// The step of a Forward or Central policy, when it is not valid.
std::optional<double> bad_step(const Gradients& policy) {
    // Stays empty for the other policies and for a policy without a step of its own, which gets
    // the default in Stencil::create. Neither counts as bad.
    std::optional<double> step;
    if (auto* f = std::get_if<Gradients::Forward>(&policy.variant())) step = f->step;
    if (auto* c = std::get_if<Gradients::Central>(&policy.variant())) step = c->step;
    if (step && !valid_step(*step)) return step;
    return std::nullopt;
}

// x when it is above 0, else 0 (also for NaN): the room left to a bound.
double room(double x) { return x > 0.0 ? x : 0.0; }

// The larger of |u| and 1 (|u| NaN does not reach here).
double at_least_one(double x) { return x > 1.0 ? x : 1.0; }

// The smaller of a and b; b when a is NaN.
double smaller(double a, double b) { return a < b || std::isnan(b) ? a : b; }

// x within [low, high]; NaN stays NaN. Relies on low ≤ high.
double clamp_to(double x, double low, double high) {
    if (x < low) return low;
    if (x > high) return high;
    return x;
}

// The point u + o as it can be represented: when the offset is lost to rounding, the
// nearest double beyond u in the direction of o instead.
double moved(double u, double o) {
    // Adding and subtracting u leaves the part of the offset that survives rounding. At u = 1e16
    // an offset of 1 vanishes, so the next double, 1e16 + 2, is used; otherwise the slope would be
    // divided by zero. The result can pass a bound, which is why callers clamp it.
    double representable = (u + o) - u;
    if (representable == 0.0) {
        double next = std::nextafter(u, o > 0.0 ? std::numeric_limits<double>::infinity()
                                                : -std::numeric_limits<double>::infinity());
        representable = next - u;
    }
    return u + representable;
}

}  // namespace

Status Gradients::check_step() const {
    if (std::optional<double> step = bad_step(*this)) return fail(invalid_step(*step));
    return {};
}

// The step is checked before anything else, so a bad one is reported whatever the fitness function
// supplies. On success the result is never Auto; an explicit choice comes back unchanged.
Result<Gradients> Gradients::resolve(bool supplies_gradient, const Real& real) const {
    if (Status ok = check_step(); !ok) return fail(std::move(ok).error());
    if (std::holds_alternative<Auto>(value_)) {
        if (supplies_gradient) return Gradients(Supplied{});
        std::size_t free = real.free_genes().size();
        // Forward differences cost one evaluation per free gene, so the count of free genes is the
        // price of a gradient. The limit itself is still accepted.
        if (free <= auto_limit) return Gradients(Forward{});
        return fail(Error::invalid_setting(
            setting,
            fmt::format("the fitness function supplies no gradient, and forward differences would cost {} "
                        "evaluations per gradient, above the {} of `Gradients::Auto`: supply the gradient "
                        "(`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), or ask for "
                        "finite differences explicitly (`Gradients::Forward` or `Gradients::Central`)",
                        free, auto_limit)));
    }
    if (std::holds_alternative<Supplied>(value_) && !supplies_gradient)
        return fail(Error::invalid_setting(
            setting, "`Gradients::Supplied`, but the fitness function provides no gradient: supply it "
                     "(`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), or use "
                     "`Gradients::Auto` or finite differences"));
    return *this;
}

Result<Stencil> Stencil::create(const Gradients& policy, const Real& real) {
    Stencil s;
    if (auto* f = std::get_if<Gradients::Forward>(&policy.variant())) {
        s.step_ = f->step.value_or(Gradients::forward_step);
    } else if (auto* c = std::get_if<Gradients::Central>(&policy.variant())) {
        s.step_ = c->step.value_or(Gradients::central_step);
        s.central_ = true;
    } else {
        return fail(Error::invalid_setting(
            setting, fmt::format("a stencil needs finite differences, `Gradients::Forward` or `Gradients::Central`, "
                                 "got {}",
                                 policy.name())));
    }
    // Checked here as well, since a policy can reach this function without having gone through
    // resolve.
    if (!valid_step(s.step_)) return fail(invalid_step(s.step_));
    s.bounds_ = real.bounds();
    s.free_ = real.free_genes();
    // One entry per free gene, in the order of free_, so that points can overwrite them by index
    // for each new center.
    s.points_.assign(s.free_.size(), Pair{0.0, 0.0});
    s.offsets_.assign(s.free_.size(), Pair{0.0, 0.0});
    return s;
}

StencilState Stencil::state() const {
    StencilState out{.central = central_, .step = step_, .bounds = bounds_, .genes = free_};
    if (has_center_) out.center = center_;
    for (const Pair& p : points_) out.coordinates.push_back({p.first, p.second});
    for (const Pair& p : offsets_) out.offsets.push_back({p.first, p.second});
    return out;
}

// Takes the fields as they are. The coordinates and offsets must have one entry per gene in the
// list, as in a state made by state(), because point and gradient index them together. An empty
// center means that points has not been called yet.
Stencil Stencil::from_state(StencilState state) {
    Stencil s;
    s.central_ = state.central;
    s.step_ = state.step;
    s.bounds_ = std::move(state.bounds);
    s.free_ = std::move(state.genes);
    s.has_center_ = !state.center.empty();
    s.center_ = std::move(state.center);
    for (const StencilState::Pair& p : state.coordinates) s.points_.push_back({p.first, p.second});
    for (const StencilState::Pair& p : state.offsets) s.offsets_.push_back({p.first, p.second});
    return s;
}

// Must succeed before point or gradient is used. A center of the wrong length is refused before
// anything is stored, so the previous center and its points stay in force.
Status Stencil::points(std::span<const double> center) {
    if (center.size() != bounds_.size())
        return fail(Error::invalid_genome(
            fmt::format("the stencil is for {} genes, the center has {}", bounds_.size(), center.size())));
    center_.assign(center.begin(), center.end());
    has_center_ = true;
    for (std::size_t k = 0; k < free_.size(); ++k) {
        std::size_t g = free_[k];
        double u = center[g];
        double low = bounds_[g].low, high = bounds_[g].high;
        // The step is relative for large values and absolute near zero: with step 0.001, u = 200
        // moves by 0.2 and u = 0.5 by 0.001.
        double h = std::isnan(u) ? step_ : at_least_one(std::fabs(u)) * step_;
        double up = room(high - u), down = room(u - low);
        // One point per gene, upwards if a full step fits, else downwards. On [0, 1] with u = 1
        // there is no room above, so the point lies below.
        if (!central_) {
            double o;
            if (up >= h)
                o = h;
            else if (down >= h)
                o = -h;
            else
                o = up >= down ? up : -down;  // as far as the nearer bound allows
            double p = clamp_to(moved(u, o), low, high);
            points_[k] = {p, p};
            // The distance really moved is stored, not h, because rounding and clamping can change
            // it and the slope must be divided by the true one. Forward differences read only the
            // first of the pair.
            offsets_[k] = {p - u, p - u};
            continue;
        }
        double o1, o2;
        if (up >= h && down >= h) {
            o1 = h;
            o2 = -h;
        } else {
            // Both points on the roomier side, the second twice as far as the first.
            double s = up >= down ? 1.0 : -1.0;
            // Half the room caps the inner offset so that the outer one, twice as long, still
            // fits. On [0, 1] with u = 1 and h = 0.1, the offsets are -0.1 and -0.2.
            double inner = smaller(h, (s > 0.0 ? up : down) / 2.0);
            o1 = s * inner;
            o2 = (s + s) * inner;
        }
        double p1 = clamp_to(moved(u, o1), low, high);
        double p2 = clamp_to(moved(u, o2), low, high);
        points_[k] = {p1, p2};
        offsets_[k] = {p1 - u, p2 - u};
    }
    return {};
}

// Central points come in pairs per free gene, so i = 5 is the second point of free gene 2. All
// other genes keep their center values, so each evaluation moves a single gene.
Status Stencil::point(std::size_t i, std::span<double> out) const {
    if (i >= count() || !has_center_)
        return fail(Error::invalid_genome(
            fmt::format("no point {} of a stencil with {} points{}", i, count(), has_center_ ? "" : " and no center")));
    if (out.size() != center_.size())
        return fail(Error::invalid_genome(
            fmt::format("a point of the stencil has {} genes, got {}", center_.size(), out.size())));
    std::copy(center_.begin(), center_.end(), out.begin());
    if (central_) {
        const Pair& p = points_[i / 2];
        out[free_[i / 2]] = i % 2 == 0 ? p.first : p.second;
    } else {
        out[free_[i]] = points_[i].first;
    }
    return {};
}

// The values must stand in the order of point's index, and f0 must be the fitness at the center
// last given to points.
Status Stencil::gradient(double f0, std::span<const double> values, std::span<double> out) const {
    if (values.size() != count()) return fail(Error::fitness_count(count(), values.size()));
    if (out.size() != bounds_.size() || !has_center_)
        return fail(Error::invalid_genome(fmt::format("the gradient needs a value per gene, {}, got {}{}",
                                                      bounds_.size(), out.size(),
                                                      has_center_ ? "" : ", and the stencil has no center")));
    // Genes that are not free have no points and keep slope 0.
    std::fill(out.begin(), out.end(), 0.0);
    for (std::size_t k = 0; k < free_.size(); ++k) {
        double& slope = out[free_[k]];
        if (!central_) {
            slope = (values[k] - f0) / offsets_[k].first;
            continue;
        }
        double e0 = offsets_[k].first, e1 = offsets_[k].second;
        double v0 = values[2 * k], v1 = values[2 * k + 1];
        // Rounding or clamping can bring both points together. The parabola would then divide by
        // e1 - e0 = 0, so a one-sided difference is taken.
        if (e0 == e1) {
            slope = (v0 - f0) / e0;
            continue;
        }
        // The slope at the center of the parabola through the center and both points.
        slope = v0 * (e1 / ((e1 - e0) * e0)) - v1 * (e0 / ((e1 - e0) * e1));
        // With offsets 0.1 and -0.1 the line above already gives (v0 - v1) / 0.2 and f0 has weight
        // 0; skipping the term keeps an infinite or NaN f0 out of the slope. With 0.1 and 0.2 the
        // result is 20 v0 - 5 v1 - 15 f0.
        if (e0 + e1 != 0.0) slope = slope - ((e0 + e1) / (e1 * e0)) * f0;
    }
    return {};
}

}  // namespace quorlane
