"""The local methods against their peers, measured in the same run.

1. Nelder-Mead against SciPy's `minimize(method="Nelder-Mead", adaptive=True)` started
   from the same simplex (the start point and one step of a tenth of each range along
   every gene): evaluations until a value within 1e-8 of the optimum, and time per run
   to that point (both sides stop there), with the same Python function on both sides,
   and ours once more with the built-in problem. Goal: SciPy's evaluation counts and
   less time per run. (A short run with a built-in problem carries a fixed 1 to 4 ms of
   the host's own at its end, whatever the algorithm, so that column says little for
   runs of a few milliseconds.)
2. FirstOrder with Adam on the built-in Rosenbrock (its own gradient): time per step as a
   ratio to a NumPy Adam loop on the same gradient.
3. Local search on the built-in OneMax: evaluations per second (no peer).

    PYTHONPATH=build/release/python .venv-bench/bin/python bench/local_methods_bench.py [--repeat N]
"""

import argparse
import json
import os

for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")

import numpy as np
from scipy import optimize

import quorlane
from harness import timed


def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


def himmelblau(x):
    return float((x[0] ** 2 + x[1] - 11.0) ** 2 + (x[0] + x[1] ** 2 - 7.0) ** 2)


def beale(x):
    a, b = x
    return float((1.5 - a + a * b) ** 2 + (2.25 - a + a * b ** 2) ** 2 + (2.625 - a + a * b ** 3) ** 2)


def six_hump_camel(x):
    a, b = x
    return float((4 - 2.1 * a ** 2 + a ** 4 / 3) * a ** 2 + a * b + (-4 + 4 * b ** 2) * b ** 2)


# name, function, bounds, start, optimum, built-in problem
CASES = [
    ("rosenbrock 2", rosenbrock, [[-5.0, 5.0]] * 2, [-1.2, 1.0], 0.0, {"type": "rosenbrock", "dimensions": 2}),
    ("rosenbrock 5", rosenbrock, [[-5.0, 5.0]] * 5, [-1.2, 1.0, -1.2, 1.0, -1.2], 0.0,
     {"type": "rosenbrock", "dimensions": 5}),
    ("rosenbrock 10", rosenbrock, [[-5.0, 5.0]] * 10, [-1.2, 1.0] * 5, 0.0, {"type": "rosenbrock", "dimensions": 10}),
    ("himmelblau", himmelblau, [[-5.0, 5.0]] * 2, [0.0, 0.0], 0.0, {"type": "himmelblau"}),
    ("beale", beale, [[-4.5, 4.5]] * 2, [1.0, 1.0], 0.0, {"type": "beale"}),
    ("six_hump_camel", six_hump_camel, [[-3.0, 3.0], [-2.0, 2.0]], [0.5, -0.5], -1.0316284534898774,
     {"type": "six_hump_camel"}),
]


def first_simplex(x0, bounds, fraction=0.1):
    rows = [list(x0)]
    for k, (low, high) in enumerate(bounds):
        s = (high - low) * fraction
        v = list(x0)
        v[k] = x0[k] + s if x0[k] + s <= high else (x0[k] - s if x0[k] - s >= low else
                                                     (high if x0[k] - low <= high - x0[k] else low))
        rows.append(v)
    return np.array(rows)


class Reached(Exception):
    pass


def scipy_to_target(f, x0, bounds, target):
    """SciPy's run until a value at most `target`, and the evaluations it took."""
    count = [0]

    def counted(x):
        count[0] += 1
        v = f(x)
        if v <= target:
            raise Reached
        return v

    try:
        optimize.minimize(counted, np.array(x0, dtype=float), method="Nelder-Mead", bounds=bounds,
                          options={"initial_simplex": first_simplex(x0, bounds), "adaptive": True,
                                   "xatol": 1e-14, "fatol": 1e-14, "maxfev": 200000, "maxiter": 200000})
    except Reached:
        return count[0]
    return None


def ours_to_target(f, x0, bounds, target, problem=None):
    count = [0]

    def counted(x):
        count[0] += 1
        return f(x)

    text = json.dumps({"genome": {"type": "real", "bounds": bounds},
                       "algorithm": {"type": "nelder_mead", "initial_genome": x0, "seed": 1, "tolerance": 1e-14},
                       "objectives": ["minimize"], "stop": {"target": target, "evaluations": 200000}})
    if problem is not None:
        result = quorlane.run(text, None, problem=json.dumps(problem))
    else:
        result = quorlane.run(text, counted)
    return result["evaluations"] if result["stop_reason"] == "target" else None


def nelder_mead(repeat):
    print(f"{'case':<16} {'evals ours/scipy':>17} {'ms ours':>8} {'ms scipy':>8} {'time ratio':>10} "
          f"{'ms built-in':>11} {'built-in ratio':>14}")
    goals = 0
    for name, f, bounds, x0, optimum, problem in CASES:
        target = optimum + 1e-8
        ours, t_ours = timed(lambda: ours_to_target(lambda x: f(np.asarray(x)), x0, bounds, target), repeat)
        theirs, t_theirs = timed(lambda: scipy_to_target(f, x0, bounds, target), repeat)
        _, t_built_in = timed(lambda: ours_to_target(None, x0, bounds, target, problem), repeat)
        met = ours is not None and theirs is not None and ours <= theirs and t_ours < t_theirs
        goals += met
        print(f"{name:<16} {ours!s:>8}/{theirs!s:<8} {1e3 * t_ours:8.3f} {1e3 * t_theirs:8.3f} "
              f"{t_ours / t_theirs:10.3f} {1e3 * t_built_in:11.3f} {t_built_in / t_theirs:14.4f}")
    print(f"At most SciPy's evaluations and less time per run: {goals} of {len(CASES)}")


def rosenbrock_gradient(x):
    g = np.zeros_like(x)
    g[:-1] = -400.0 * x[:-1] * (x[1:] - x[:-1] ** 2) - 2.0 * (1.0 - x[:-1])
    g[1:] += 200.0 * (x[1:] - x[:-1] ** 2)
    return g


def numpy_adam(x0, low, high, steps, lr=0.001, b1=0.9, b2=0.999, eps=1e-8):
    x = np.array(x0, dtype=float)
    v, w = np.zeros_like(x), np.zeros_like(x)
    p1 = p2 = 1.0
    for _ in range(steps):
        g = rosenbrock_gradient(x)
        rosenbrock(x)  # the value, as the method evaluates it with the gradient
        p1, p2 = p1 * b1, p2 * b2
        v = b1 * v + (1 - b1) * g
        w = b2 * w + (1 - b2) * g * g
        x = np.clip(x - (v / (1 - p1)) * lr / (np.sqrt(w / (1 - p2)) + eps), low, high)
    return x


def adam(repeat, n=100, steps=5000):
    bounds = [[-5.0, 5.0]] * n
    x0 = [-1.2, 1.0] * (n // 2)
    text = json.dumps({"genome": {"type": "real", "bounds": bounds},
                       "algorithm": {"type": "first_order", "step": {"type": "adam"}, "initial_genome": x0,
                                     "gradient_tolerance": 0.0, "step_tolerance": 0.0},
                       "objectives": ["minimize"], "stop": {"generations": steps}})
    problem = json.dumps({"type": "rosenbrock", "dimensions": n})
    result, t_ours = timed(lambda: quorlane.run(text, None, problem=problem), repeat)
    _, t_numpy = timed(lambda: numpy_adam(x0, -5.0, 5.0, steps), repeat)
    per_ours, per_numpy = t_ours / (result["generations"] + 1), t_numpy / steps
    print(f"Adam, Rosenbrock {n}: {1e6 * per_ours:.2f} us per step, NumPy loop {1e6 * per_numpy:.2f} us, "
          f"ratio {per_ours / per_numpy:.3f} (final value {result['best_fitness']:.6g})")


def local_search(repeat, bits=1000, neighbors=16, generations=3000):
    text = json.dumps({"genome": {"type": "binary", "length": bits},
                       "algorithm": {"type": "local_search", "seed": 3, "neighbor": {"type": "bit_flip", "count": 1},
                                     "neighbors": neighbors, "acceptance": {"type": "not_worse"}},
                       "objectives": ["maximize"], "stop": {"generations": generations}})
    problem = json.dumps({"type": "one_max", "bits": bits})
    result, t = timed(lambda: quorlane.run(text, None, problem=problem), repeat)
    print(f"Local search, OneMax {bits}, {neighbors} neighbours: {result['evaluations'] / t:,.0f} evaluations per "
          f"second (best {result['best_fitness']:.0f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    nelder_mead(args.repeat)
    adam(args.repeat)
    local_search(args.repeat)


if __name__ == "__main__":
    main()
