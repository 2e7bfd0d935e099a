"""An independent model of the pole-balancing tasks: the equations of motion written out
in plain Python floats, term by term, with the library's portable sine and cosine."""

import numpy as np

import quorlane as q


def sincos(x):
    a = np.array([x])
    return float(q.portable_math("sin", a)[0]), float(q.portable_math("cos", a)[0])


def sgn(v):
    return 1.0 if v > 0.0 else (-1.0 if v < 0.0 else 0.0)


def force(a):
    c = a
    if c < -1.0:
        c = -1.0
    if c > 1.0:
        c = 1.0
    f = 10.0 * c
    if abs(f) < 0.0390625:
        f = -0.0390625 if f < 0.0 else 0.0390625
    return f


class Model:
    """`poles` as (mass, half length); the state as (x, x', [th_i], [th_i'])."""

    def __init__(self, poles, failure_angle, velocities=True):
        self.poles = poles
        self.failure_angle = failure_angle
        self.velocities = velocities
        self.mu_c, self.mu_p = 0.0005, 2e-6
        self.sigma = 1.0

    def accelerations(self, xd, th, thd, f):
        n = len(self.poles)
        s, c, a = [0.0] * n, [0.0] * n, [0.0] * n
        fe, me, ke = 0.0, 1.0, 0.0
        total = self.poles[0][0] + 1.0
        for m, _ in self.poles[1:]:
            total = total + m
        n0 = total * 9.8
        for i, (m, l) in enumerate(self.poles):
            s[i], c[i] = sincos(th[i])
            a[i] = 9.8 * s[i] - (self.mu_p * thd[i]) / (m * l)
            fe = fe + ((((m * l) * thd[i]) * thd[i]) * s[i] - ((0.75 * m) * a[i]) * c[i])
            me = me + (1.0 - (0.75 * c[i]) * c[i]) * m
            ke = ke + ((0.75 * m) * c[i]) * s[i]
            n0 = n0 - m * (((l * thd[i]) * thd[i]) * c[i] + (a[i] * 0.75) * s[i])

        def solve(sigma):
            qq = (sigma * self.mu_c) * sgn(xd)
            xdd = ((f - qq * n0) + fe) / ((ke * qq) + me)
            return xdd, ke * xdd + n0

        xdd, normal = solve(self.sigma)
        if sgn(normal) == -self.sigma:
            self.sigma = -self.sigma
            xdd, normal = solve(self.sigma)
        thdd = [(a[i] - c[i] * xdd) * (0.75 / l) for i, (_, l) in enumerate(self.poles)]
        return xdd, thdd

    def rate(self, y, f):
        n = len(self.poles)
        x, xd, th, thd = y[0], y[1], y[2:2 + n], y[2 + n:]
        xdd, thdd = self.accelerations(xd, th, thd, f)
        return [xd, xdd] + list(thd) + thdd

    def step(self, y, action):
        f = force(action)
        for _ in range(2):
            k1 = self.rate(y, f)
            k2 = self.rate([k * 0.005 + v for k, v in zip(k1, y)], f)
            k3 = self.rate([k * 0.005 + v for k, v in zip(k2, y)], f)
            k4 = self.rate([k * 0.01 + v for k, v in zip(k3, y)], f)
            y = [(((c3 + c3) + ((c2 + c2) + c1)) + c4) * 0.0016666666666666668 + v
                 for c1, c2, c3, c4, v in zip(k1, k2, k3, k4, y)]
        return y

    def within(self, y):
        n = len(self.poles)
        return abs(y[0]) <= 2.4 and all(abs(t) <= self.failure_angle for t in y[2:2 + n])

    def observe(self, y):
        n = len(self.poles)
        x, xd, th, thd = y[0], y[1], y[2:2 + n], y[2 + n:]
        if n == 1:
            return [x / 2.4, xd * 0.5, th[0] / self.failure_angle, thd[0] * 0.5]
        if self.velocities:
            return [x / 2.4, xd * 0.5, th[0] / self.failure_angle, thd[0] * 0.5, th[1] / self.failure_angle,
                    thd[1] * 0.5]
        return [x / 2.4, th[0] / self.failure_angle, th[1] / self.failure_angle]

    @staticmethod
    def row(y):
        """The recorded row: x, x', then each pole's angle and angular velocity."""
        n = (len(y) - 2) // 2
        out = [y[0], y[1]]
        for i in range(n):
            out += [y[2 + i], y[2 + n + i]]
        return out


FOUR_DEGREES = 0.06981317007977318


def cart_pole():
    return Model([(0.1, 0.5)], 0.20943951023931953), [0.0, 0.0, FOUR_DEGREES, 0.0]


def double_pole(velocities):
    return Model([(0.1, 0.5), (0.01, 0.05)], 0.6283185307179586, velocities), [0.0, 0.0, FOUR_DEGREES, 0.0, 0.0, 0.0]


def episode(model, y, policy, steps):
    """Rows of the states after each step, up to and including the failing one."""
    rows = []
    action = [0.0]
    for _ in range(steps):
        action = policy(model.observe(y), action)
        y = model.step(y, action[0])
        rows.append(Model.row(y))
        if not model.within(y):
            break
    return rows


def damping(model, y, policy):
    """The damping fitness, the ring of the last 100 states summed from the oldest."""
    ring = [0.0] * 100
    t = 0
    action = [0.0]
    for i in range(1000):
        action = policy(model.observe(y), action)
        y = model.step(y, action[0])
        if not model.within(y):
            break
        n = len(model.poles)
        ring[i % 100] = ((abs(y[1]) + abs(y[0])) + abs(y[2])) + abs(y[2 + n])
        t += 1
    f2 = 0.0
    if t >= 100:
        total = 0.0
        for k in range(100):
            total = total + ring[(t + k) % 100]
        f2 = (0.75 / total) * 0.9
    return t, (t / 1000.0) * 0.1 + f2
