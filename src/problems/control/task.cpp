#include "problems/control/task.hpp"

#include <cmath>

#include "math/sincos_inline.hpp"

namespace quorlane::problems::control {
namespace {

using math::Double2;

// +1, -1, or 0 for zero and NaN. Two comparisons instead of branches: the cart's velocity
// changes sign often within an episode, and a mispredicted branch would throw away the
// evaluations the processor has already begun.
double sign_of(double v) { return static_cast<double>(v > 0.0) - static_cast<double>(v < 0.0); }

// The products and quotients of the masses and lengths that every evaluation uses,
// formed once per control step rather than in each of its eight evaluations (the same
// operations on the same values, so the same bits). V is double for the cart-pole and
// Double2, a pole in each lane, for the double pole.
template <class V>
struct Constants {
    V mass, half_length;
    V mass_length;   // m * l
    V three_mass;    // 0.75 * m
    V angular_gain;  // 0.75 / l
    double resting_normal;  // the total mass times gravity
    double cart_friction, pole_friction;
};

Constants<double> constants_of(const CartPole& cart) {
    const double m = cart.pole_mass, l = cart.half_length;
    return {m, l, m * l, 0.75 * m, 0.75 / l, (m + cart_mass) * gravity, cart.cart_friction, cart.pole_friction};
}

Constants<Double2> constants_of(const DoublePole& pole) {
    const Double2 m{pole.masses[0], pole.masses[1]}, l{pole.half_lengths[0], pole.half_lengths[1]};
    const double total_mass = (pole.masses[0] + cart_mass) + pole.masses[1];
    return {m, l, m * l, 0.75 * m, 0.75 / l, total_mass * gravity, pole.cart_friction, pole.pole_friction};
}

// A pole's terms in the cart's equation, from the sine and cosine of its angle and its
// angular velocity.
template <class V>
struct PoleTerms {
    V a;                // gravity's and the hinge friction's angular term
    V effective_force;
    V effective_mass;
    V coupling;
    V normal_term;
};

template <class V>
inline PoleTerms<V> pole_terms(const Constants<V>& k, V s, V c, V thd) {
    PoleTerms<V> p;
    p.a = gravity * s - k.pole_friction * thd / k.mass_length;
    p.effective_force = ((k.mass_length * thd) * thd) * s - (k.three_mass * p.a) * c;
    p.effective_mass = (1.0 - (0.75 * c) * c) * k.mass;
    p.coupling = (k.three_mass * c) * s;
    p.normal_term = k.mass * (((k.half_length * thd) * thd) * c + (p.a * 0.75) * s);
    return p;
}

struct CartAcceleration {
    double xdd;
    double normal;
};

// The cart's acceleration from the sums of the pole terms. The normal force's sign is
// carried over between calls: when the force found points against the assumed sign, the
// sign flips and the acceleration is solved once more with it.
inline CartAcceleration solve_cart(double force, double fe, double me, double ke, double n0, double xd,
                                   double cart_friction, double& sign) {
    const double direction = sign_of(xd);
    auto solve = [&](double sigma) {
        const double q = (sigma * cart_friction) * direction;
        const double xdd = ((force - q * n0) + fe) / ((ke * q) + me);
        return CartAcceleration{xdd, ke * xdd + n0};
    };
    CartAcceleration out = solve(sign);
    if (sign_of(out.normal) == -sign) [[unlikely]] {
        sign = -sign;
        out = solve(sign);
    }
    return out;
}

struct CartPoleAccelerations {
    double xdd, thdd, normal;
};

// The cart's and the pole's accelerations; the sums start from the cart's own terms.
inline CartPoleAccelerations cart_pole_accelerations(const Constants<double>& k, double th, double thd, double xd,
                                                     double force, double& sign) {
    const math::SinCos sc = math::sincos_inline(th);
    const PoleTerms<double> p = pole_terms(k, sc.sin, sc.cos, thd);
    const CartAcceleration cart = solve_cart(force, 0.0 + p.effective_force, cart_mass + p.effective_mass,
                                             0.0 + p.coupling, k.resting_normal - p.normal_term, xd, k.cart_friction,
                                             sign);
    return {cart.xdd, (p.a - sc.cos * cart.xdd) * k.angular_gain, cart.normal};
}

struct DoublePoleAccelerations {
    Double2 thdd;
    double xdd, normal;
};

// The same for two poles, one in each lane; the pole terms are summed in pole order.
inline DoublePoleAccelerations double_pole_accelerations(const Constants<Double2>& k, Double2 th, Double2 thd,
                                                         double xd, double force, double& sign) {
    const math::SinCos2 sc = math::sincos_pair(th);
    const PoleTerms<Double2> p = pole_terms(k, sc.sin, sc.cos, thd);
    const double fe = (0.0 + p.effective_force[0]) + p.effective_force[1];
    const double me = (cart_mass + p.effective_mass[0]) + p.effective_mass[1];
    const double ke = (0.0 + p.coupling[0]) + p.coupling[1];
    const double n0 = (k.resting_normal - p.normal_term[0]) - p.normal_term[1];
    const CartAcceleration cart = solve_cart(force, fe, me, ke, n0, xd, k.cart_friction, sign);
    return {(p.a - sc.cos * cart.xdd) * k.angular_gain, cart.xdd, cart.normal};
}

// Two classical Runge-Kutta steps of 0.01 s with the force held, on a state kept as
// pairs of its variables (the arithmetic is element by element, so the pairing changes
// nothing); `f` may flip the normal sign for the evaluations after it.
template <std::size_t K, class F>
inline void integrate(std::array<Double2, K>& y, F&& f) {
    std::array<Double2, K> k1, k2, k3, k4, t;
    for (int half = 0; half < 2; ++half) {
        k1 = f(y);
        for (std::size_t j = 0; j < K; ++j) t[j] = k1[j] * 0.005 + y[j];
        k2 = f(t);
        for (std::size_t j = 0; j < K; ++j) t[j] = k2[j] * 0.005 + y[j];
        k3 = f(t);
        for (std::size_t j = 0; j < K; ++j) t[j] = k3[j] * 0.01 + y[j];
        k4 = f(t);
        for (std::size_t j = 0; j < K; ++j)
            y[j] = (((k3[j] + k3[j]) + ((k2[j] + k2[j]) + k1[j])) + k4[j]) * 0.0016666666666666668 + y[j];
    }
}

// Within [-limit, limit]; NaN is not.
bool within(double v, double limit) { return std::fabs(v) <= limit; }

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
    const CartPoleAccelerations acc = cart_pole_accelerations(constants_of(*this), y[2], y[3], y[1], force, sign);
    return {{y[1], acc.xdd, y[3], acc.thdd}, acc.normal};
}

// The state as the pairs (x, theta) and (x', theta'): the second is the first's rate.
bool CartPole::step(double action) {
    const Constants<double> k = constants_of(*this);
    const double force = force_of(action);
    double sign = normal_sign;
    std::array<Double2, 2> y{Double2{state[0], state[2]}, Double2{state[1], state[3]}};
    integrate(y, [&](const std::array<Double2, 2>& s) {
        const CartPoleAccelerations acc = cart_pole_accelerations(k, s[0][1], s[1][1], s[1][0], force, sign);
        return std::array<Double2, 2>{s[1], Double2{acc.xdd, acc.thdd}};
    });
    state = {y[0][0], y[1][0], y[0][1], y[1][1]};
    normal_sign = sign;
    return within_limits();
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
    const DoublePoleAccelerations acc =
        double_pole_accelerations(constants_of(*this), Double2{y[0], y[1]}, Double2{y[2], y[3]}, y[5], force, sign);
    return {{y[2], y[3], acc.thdd[0], acc.thdd[1], y[5], acc.xdd}, acc.normal};
}

// The state as the pairs (th1, th2), (th1', th2') and (x, x').
bool DoublePole::step(double action) {
    const Constants<Double2> k = constants_of(*this);
    const double force = force_of(action);
    double sign = normal_sign;
    std::array<Double2, 3> y{Double2{state[0], state[1]}, Double2{state[2], state[3]}, Double2{state[4], state[5]}};
    integrate(y, [&](const std::array<Double2, 3>& s) {
        const DoublePoleAccelerations acc = double_pole_accelerations(k, s[0], s[1], s[2][1], force, sign);
        return std::array<Double2, 3>{s[1], acc.thdd, Double2{s[2][1], acc.xdd}};
    });
    state = {y[0][0], y[0][1], y[1][0], y[1][1], y[2][0], y[2][1]};
    normal_sign = sign;
    return within_limits();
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
