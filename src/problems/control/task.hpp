#pragma once
// Folder problems/control/ (layer 3): the pole-balancing control tasks: a cart with one
// pole, or with two poles side by side, pushed by a policy's single action; their JSON
// descriptions, the measures of a policy on them, and the balance problem whose genome
// is the weight vector of a fixed network. Uses layers 0-3 (nn/ for the policies).
//
// The cart's friction is signed by its normal force. Every sum is formed in one fixed order and
// the sines come from the portable math routines, so episodes are the same bit for bit
// on every platform.

#include <array>
#include <cstddef>
#include <span>
#include <variant>

namespace quorlane::problems::control {

// Task descriptions: {"type": "cart_pole"} or {"type": "double_pole", "velocities": b}.
struct CartPoleConfig {};
struct DoublePoleConfig {
    bool velocities = false;
};
struct TaskConfig : std::variant<CartPoleConfig, DoublePoleConfig> {
    using variant::variant;
};

inline constexpr double gravity = 9.8;
inline constexpr double cart_mass = 1.0;
inline constexpr double track_limit = 2.4;
inline constexpr double force_magnitude = 10.0;
inline constexpr double smallest_force = 0.0390625;
inline constexpr double four_degrees = 0.06981317007977318;

// The force of an action: clamped to [-1, 1], scaled, and kept off zero; NaN stays NaN.
double force_of(double action);

// The rate of change of an N-variable state, with the normal force it was found under.
template <std::size_t N>
struct StateDerivative {
    std::array<double, N> rate;
    double normal;
};

struct CartPole {
    std::array<double, 4> start{0.0, 0.0, four_degrees, 0.0};  // x, x', theta, theta'
    std::array<double, 4> state = start;
    double pole_mass = 0.1;
    double half_length = 0.5;
    double cart_friction = 0.0005;
    double pole_friction = 2e-6;
    double failure_angle = 0.20943951023931953;
    double normal_sign = 1.0;

    static constexpr std::size_t observations = 4;
    static constexpr std::size_t row_width = 4;

    using Derivative = StateDerivative<4>;
    // The state's rate of change under `force`; may flip `sign` (the normal force's).
    Derivative derivatives(const std::array<double, 4>& y, double force, double& sign) const;
    // One control step (two integration steps); false once beyond the limits.
    bool step(double action);
    bool within_limits() const;
    void observe(std::span<double> out) const;
    // x, x', theta, theta'.
    void row(std::span<double> out) const;
};

struct DoublePole {
    std::array<double, 2> masses{0.1, 0.01};
    std::array<double, 2> half_lengths{0.5, 0.05};
    std::array<double, 6> start{four_degrees, 0.0, 0.0, 0.0, 0.0, 0.0};  // th1, th2, th1', th2', x, x'
    std::array<double, 6> state = start;
    double cart_friction = 0.0005;
    double pole_friction = 2e-6;
    double failure_angle = 0.6283185307179586;
    double normal_sign = 1.0;
    bool velocities = false;

    static constexpr std::size_t row_width = 6;

    using Derivative = StateDerivative<6>;
    Derivative derivatives(const std::array<double, 6>& y, double force, double& sign) const;
    bool step(double action);
    bool within_limits() const;
    std::size_t observations() const { return velocities ? 6 : 3; }
    void observe(std::span<double> out) const;
    // x, x', th1, th1', th2, th2'.
    void row(std::span<double> out) const;
};

struct ControlTask : std::variant<CartPole, DoublePole> {
    using variant::variant;
};

ControlTask build_task(const TaskConfig& config);
std::size_t observations_of(const ControlTask& task);
// "CartPole" or "DoublePole".
const char* task_name(const ControlTask& task);
std::size_t row_width_of(const ControlTask& task);

}  // namespace quorlane::problems::control
