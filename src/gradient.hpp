#pragma once
// Where a gradient-based method gets its gradients (`Gradients`), and, when they are
// estimated, the finite-difference stencil around a point (`Stencil`).
//
// Use: build a Stencil once per policy; then per gradient call points(center), write
// each point with point(i, buffer) for i < count(), evaluate the center and the points
// in one batch, and hand the values to gradient(). Genes whose bound is a single point
// get no point and a partial derivative of 0. Every error leaves the stencil as it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "error.hpp"
#include "genome/real.hpp"
#include "gradient_sources.hpp"

namespace quorlane {

class Gradients {
public:
    // The gradient the fitness function supplies; without one, forward differences with
    // the default step while they cost at most `auto_limit` evaluations per gradient.
    struct Auto {
        friend bool operator==(const Auto&, const Auto&) = default;
    };
    // The fitness function supplies the gradient with every evaluation.
    struct Supplied {
        friend bool operator==(const Supplied&, const Supplied&) = default;
    };
    // Forward differences; no step means `forward_step`.
    struct Forward {
        std::optional<double> step;
        friend bool operator==(const Forward&, const Forward&) = default;
    };
    // Central differences; no step means `central_step`.
    struct Central {
        std::optional<double> step;
        friend bool operator==(const Central&, const Central&) = default;
    };
    using Variant = std::variant<Auto, Supplied, Forward, Central>;
    static_assert(std::variant_size_v<Variant> == gradient_sources.size(), "one row per source");

    static constexpr double forward_step = 0x1p-26;                 // 1.4901161193847656e-08
    static constexpr double central_step = 6.0554544523933395e-06;  // ∛(2^-52), correctly rounded
    static constexpr std::size_t auto_limit = 10000;

    Gradients(Auto v) : value_(v) {}
    Gradients(Supplied v) : value_(v) {}
    Gradients(Forward v) : value_(v) {}
    Gradients(Central v) : value_(v) {}

    const Variant& variant() const { return value_; }
    // Its row of `gradient_sources`: "Auto", "Supplied", "Forward" or "Central".
    std::string_view name() const { return gradient_sources[value_.index()].name; }
    // "auto", "supplied", "forward" or "central".
    std::string_view tag() const { return gradient_sources[value_.index()].tag; }

    // InvalidSetting on "gradients" for a Forward or Central step that is not finite and
    // above 0.
    Status check_step() const;

    // The policy to use with a fitness function that does or does not supply gradients:
    // never Auto. InvalidSetting on "gradients" for a step that is not finite and above
    // 0, for Auto beyond `auto_limit` free genes without a supplied gradient, and for
    // Supplied without one. Explicit Forward and Central stay as they are.
    Result<Gradients> resolve(bool supplies_gradient, const Real& real) const;

    friend bool operator==(const Gradients&, const Gradients&) = default;

private:
    Variant value_;
};

// Everything a stencil holds, for saving and restoring it.
struct StencilState {
    struct Pair {
        double first, second;
    };
    bool central = false;
    double step = 0.0;
    Bounds bounds{};
    std::vector<std::size_t> genes{};  // the free genes, increasing
    std::vector<double> center{};      // empty until first placed
    std::vector<Pair> coordinates{};   // one pair per free gene
    std::vector<Pair> offsets{};       // one pair per free gene
};

class Stencil {
public:
    // A stencil without a center for Forward or Central on the genes of `real`;
    // InvalidSetting on "gradients" for Auto, Supplied or an invalid step.
    static Result<Stencil> create(const Gradients& policy, const Real& real);

    // The number of points: one per free gene (forward) or two (central).
    std::size_t count() const { return central_ ? 2 * free_.size() : free_.size(); }
    bool central() const { return central_; }
    double step() const { return step_; }
    bool has_center() const { return has_center_; }

    // Places every point around `center` (one value per gene; the values need not lie
    // within the bounds), each kept within its gene's bounds.
    Status points(std::span<const double> center);

    // Writes point i (the center with one gene moved) into out (one value per gene).
    Status point(std::size_t i, std::span<double> out) const;

    // One partial derivative per gene into out, from the center's value f0 and the
    // points' values in point order. Non-finite values give non-finite derivatives.
    Status gradient(double f0, std::span<const double> values, std::span<double> out) const;

    // The moved gene's offset from the center in point i's pair, for every free gene:
    // first and second point (equal for forward differences).
    struct Pair {
        double first, second;
    };
    std::span<const Pair> point_values() const { return points_; }
    std::span<const Pair> offsets() const { return offsets_; }

    StencilState state() const;
    // The caller has checked the state (one pair per free gene, free genes inside
    // the bounds, a center of one value per gene or none).
    static Stencil from_state(StencilState state);

private:
    Stencil() = default;

    Bounds bounds_;
    std::vector<std::size_t> free_;
    std::vector<double> center_;
    bool has_center_ = false;
    std::vector<Pair> points_;
    std::vector<Pair> offsets_;
    double step_ = 0.0;
    bool central_ = false;
};

}  // namespace quorlane
