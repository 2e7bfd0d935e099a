#include "problems/control/task.hpp"

#include <cmath>

#include "math/portable.hpp"

namespace quorlane::problems::control {
namespace {

// +1, -1, or 0 for zero and NaN.
double sign_of(double v) {
    if (v > 0.0) return 1.0;
    if (v < 0.0) return -1.0;
    return 0.0;
}

struct Pole {
    double mass;
    double half_length;
};

struct CartAcceleration {
    double xdd;
    double normal;
};

// The products and quotients of the masses and lengths that every evaluation uses,
// formed once per control step rather than in each of its eight evaluations (the same
// operations on the same values, so the same bits).
template <std::size_t P>
struct Poles {
    std::array<double, P> mass, half_length;
    std::array<double, P> mass_length;   // m * l
    std::array<double, P> three_mass;    // 0.75 * m
    std::array<double, P> angular_gain;  // 0.75 / l
    double resting_normal = 0.0;         // the total mass times gravity
};

template <std::size_t P>
Poles<P> prepare(const std::array<Pole, P>& poles) {
    Poles<P> out;
    double total_mass = poles[0].mass + cart_mass;
    for (std::size_t i = 1; i < P; ++i) total_mass = total_mass + poles[i].mass;
    out.resting_normal = total_mass * gravity;
    for (std::size_t i = 0; i < P; ++i) {
        const double m = poles[i].mass, l = poles[i].half_length;
        out.mass[i] = m;
        out.half_length[i] = l;
        out.mass_length[i] = m * l;
        out.three_mass[i] = 0.75 * m;
        out.angular_gain[i] = 0.75 / l;
    }
    return out;
}

// The accelerations of the cart and of P poles. The pole terms are summed in pole
// order starting from the cart's own, and the normal force's sign is carried over
// between calls: when the force found points against the assumed sign, the sign flips
// and the cart's acceleration is solved once more with it.
template <std::size_t P>
CartAcceleration cart_and_poles(const Poles<P>& poles, double cart_friction, double pole_friction, double xd,
                                const std::array<double, P>& th, const std::array<double, P>& thd, double force,
                                double& sign, std::array<double, P>& thdd) {
    std::array<double, P> s{}, c{}, a{};
    double fe = 0.0, me = cart_mass, ke = 0.0;
    double n0 = poles.resting_normal;
    for (std::size_t i = 0; i < P; ++i) {
        const double m = poles.mass[i], l = poles.half_length[i];
        const math::SinCos sc = math::sincos(th[i]);
        s[i] = sc.sin;
        c[i] = sc.cos;
        a[i] = gravity * s[i] - pole_friction * thd[i] / poles.mass_length[i];
        const double effective_force = ((poles.mass_length[i] * thd[i]) * thd[i]) * s[i] - (poles.three_mass[i] * a[i]) * c[i];
        const double effective_mass = (1.0 - (0.75 * c[i]) * c[i]) * m;
        const double coupling = (poles.three_mass[i] * c[i]) * s[i];
        const double normal_term = m * (((l * thd[i]) * thd[i]) * c[i] + (a[i] * 0.75) * s[i]);
        fe = fe + effective_force;
        me = me + effective_mass;
        ke = ke + coupling;
        n0 = n0 - normal_term;
    }
    const double direction = sign_of(xd);
    auto solve = [&](double sigma) {
        const double q = (sigma * cart_friction) * direction;
        const double xdd = ((force - q * n0) + fe) / ((ke * q) + me);
        return CartAcceleration{xdd, ke * xdd + n0};
    };
    CartAcceleration out = solve(sign);
    if (sign_of(out.normal) == -sign) {
        sign = -sign;
        out = solve(sign);
    }
    for (std::size_t i = 0; i < P; ++i) thdd[i] = (a[i] - c[i] * out.xdd) * poles.angular_gain[i];
    return out;
}

Poles<1> cart_pole_of(const CartPole& cart) { return prepare<1>({Pole{cart.pole_mass, cart.half_length}}); }

CartPole::Derivative cart_pole_rates(const CartPole& cart, const Poles<1>& poles, const std::array<double, 4>& y,
                                     double force, double& sign) {
    std::array<double, 1> thdd{};
    const CartAcceleration acc =
        cart_and_poles<1>(poles, cart.cart_friction, cart.pole_friction, y[1], {y[2]}, {y[3]}, force, sign, thdd);
    return {{y[1], acc.xdd, y[3], thdd[0]}, acc.normal};
}

Poles<2> double_pole_of(const DoublePole& pole) {
    return prepare<2>({Pole{pole.masses[0], pole.half_lengths[0]}, Pole{pole.masses[1], pole.half_lengths[1]}});
}

DoublePole::Derivative double_pole_rates(const DoublePole& pole, const Poles<2>& poles, const std::array<double, 6>& y,
                                         double force, double& sign) {
    std::array<double, 2> thdd{};
    const CartAcceleration acc = cart_and_poles<2>(poles, pole.cart_friction, pole.pole_friction, y[5], {y[0], y[1]},
                                                   {y[2], y[3]}, force, sign, thdd);
    return {{y[2], y[3], thdd[0], thdd[1], y[5], acc.xdd}, acc.normal};
}

// Two classical Runge-Kutta steps of 0.01 s with the force held; `f` may flip `sign`
// for the evaluations after it.
template <std::size_t N, class F>
void integrate(std::array<double, N>& y, F&& f) {
    std::array<double, N> k1, k2, k3, k4, t;
    for (int half = 0; half < 2; ++half) {
        k1 = f(y);
        for (std::size_t j = 0; j < N; ++j) t[j] = k1[j] * 0.005 + y[j];
        k2 = f(t);
        for (std::size_t j = 0; j < N; ++j) t[j] = k2[j] * 0.005 + y[j];
        k3 = f(t);
        for (std::size_t j = 0; j < N; ++j) t[j] = k3[j] * 0.01 + y[j];
        k4 = f(t);
        for (std::size_t j = 0; j < N; ++j)
            y[j] = (((k3[j] + k3[j]) + ((k2[j] + k2[j]) + k1[j])) + k4[j]) * 0.0016666666666666668 + y[j];
    }
}

// Within [-limit, limit]; NaN is not.
bool within(double v, double limit) { return std::fabs(v) <= limit; }

// One control step of either task: two integration steps under the action's force,
// the normal force's sign carried over to the next step. `rates` gives the derivative
// at a state from the pole constants prepared once per step.
template <class Task, class Rates>
bool step_task(Task& task, double action, Rates&& rates) {
    const double force = force_of(action);
    double sign = task.normal_sign;
    integrate(task.state, [&](const auto& y) { return rates(y, force, sign).rate; });
    task.normal_sign = sign;
    return task.within_limits();
}

}  // namespace

double force_of(double action) {
    double a = action;
    if (a < -1.0) a = -1.0;
    if (a > 1.0) a = 1.0;
    double f = force_magnitude * a;
    if (std::fabs(f) < smallest_force) f = f < 0.0 ? -smallest_force : smallest_force;
    return f;
}

CartPole::Derivative CartPole::derivatives(const std::array<double, 4>& y, double force, double& sign) const {
    return cart_pole_rates(*this, cart_pole_of(*this), y, force, sign);
}

bool CartPole::step(double action) {
    const Poles<1> poles = cart_pole_of(*this);
    return step_task(*this, action, [&](const std::array<double, 4>& y, double force, double& sign) {
        return cart_pole_rates(*this, poles, y, force, sign);
    });
}

bool CartPole::within_limits() const { return within(state[0], track_limit) && within(state[2], failure_angle); }

void CartPole::observe(std::span<double> out) const {
    out[0] = state[0] / track_limit;
    out[1] = state[1] * 0.5;
    out[2] = state[2] / failure_angle;
    out[3] = state[3] * 0.5;
}

void CartPole::row(std::span<double> out) const {
    for (std::size_t i = 0; i < 4; ++i) out[i] = state[i];
}

DoublePole::Derivative DoublePole::derivatives(const std::array<double, 6>& y, double force, double& sign) const {
    return double_pole_rates(*this, double_pole_of(*this), y, force, sign);
}

bool DoublePole::step(double action) {
    const Poles<2> poles = double_pole_of(*this);
    return step_task(*this, action, [&](const std::array<double, 6>& y, double force, double& sign) {
        return double_pole_rates(*this, poles, y, force, sign);
    });
}

bool DoublePole::within_limits() const {
    return within(state[4], track_limit) && within(state[0], failure_angle) && within(state[1], failure_angle);
}

void DoublePole::observe(std::span<double> out) const {
    if (velocities) {
        out[0] = state[4] / track_limit;
        out[1] = state[5] * 0.5;
        out[2] = state[0] / failure_angle;
        out[3] = state[2] * 0.5;
        out[4] = state[1] / failure_angle;
        out[5] = state[3] * 0.5;
    } else {
        out[0] = state[4] / track_limit;
        out[1] = state[0] / failure_angle;
        out[2] = state[1] / failure_angle;
    }
}

void DoublePole::row(std::span<double> out) const {
    out[0] = state[4];
    out[1] = state[5];
    out[2] = state[0];
    out[3] = state[2];
    out[4] = state[1];
    out[5] = state[3];
}

ControlTask build_task(const TaskConfig& config) {
    if (const auto* d = std::get_if<DoublePoleConfig>(&config)) {
        DoublePole task;
        task.velocities = d->velocities;
        return task;
    }
    return CartPole{};
}

std::size_t observations_of(const ControlTask& task) {
    if (const auto* d = std::get_if<DoublePole>(&task)) return d->observations();
    return CartPole::observations;
}

const char* task_name(const ControlTask& task) {
    return std::holds_alternative<CartPole>(task) ? "CartPole" : "DoublePole";
}

std::size_t row_width_of(const ControlTask& task) {
    return std::holds_alternative<CartPole>(task) ? CartPole::row_width : DoublePole::row_width;
}

}  // namespace quorlane::problems::control
