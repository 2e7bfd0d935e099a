"""L-BFGS-B against SciPy's `minimize(method="L-BFGS-B", jac=True)` with the same memory
(10), tolerances (gradient 1e-5, function 10^7·2^-52), line-search limit (20) and start.
Per case: evaluations, final value and time per run on both sides with the same Python
function (value and gradient), and ours once more with the built-in problem where the
library has it. Ratios are ours / SciPy's, measured in this run.

    PYTHONPATH=build/release/python .venv-bench/bin/python bench/lbfgsb_bench.py [--repeat N]
"""

import argparse
import json
import os

# One BLAS thread: SciPy's side otherwise waits on busy worker threads of a loaded machine.
for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")

import numpy as np
from scipy import optimize

import quorlane
from harness import timed


def rosenbrock(x):
    v = np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2)
    g = np.zeros_like(x)
    g[:-1] = -400.0 * x[:-1] * (x[1:] - x[:-1] ** 2) - 2.0 * (1.0 - x[:-1])
    g[1:] += 200.0 * (x[1:] - x[:-1] ** 2)
    return float(v), g


def beale(x):
    a, b = x
    t1, t2, t3 = 1.5 - a + a * b, 2.25 - a + a * b ** 2, 2.625 - a + a * b ** 3
    g = np.array([2 * t1 * (b - 1) + 2 * t2 * (b ** 2 - 1) + 2 * t3 * (b ** 3 - 1),
                  2 * t1 * a + 4 * t2 * a * b + 6 * t3 * a * b ** 2])
    return float(t1 ** 2 + t2 ** 2 + t3 ** 2), g


def dixon_price(x):
    i = np.arange(2, x.size + 1)
    r = 2 * x[1:] ** 2 - x[:-1]
    v = (x[0] - 1) ** 2 + np.sum(i * r ** 2)
    g = np.zeros_like(x)
    g[0] = 2 * (x[0] - 1)
    g[:-1] += -2 * i * r
    g[1:] += 8 * i * r * x[1:]
    return float(v), g


def zakharov(x):
    i = np.arange(1, x.size + 1)
    s = np.sum(0.5 * i * x)
    v = np.sum(x ** 2) + s ** 2 + s ** 4
    g = 2 * x + (2 * s + 4 * s ** 3) * 0.5 * i
    return float(v), g


def trid(x):
    v = np.sum((x - 1) ** 2) - np.sum(x[1:] * x[:-1])
    g = 2 * (x - 1)
    g[1:] -= x[:-1]
    g[:-1] -= x[1:]
    return float(v), g


def styblinski_tang(x):
    return float(0.5 * np.sum(x ** 4 - 16 * x ** 2 + 5 * x)), 0.5 * (4 * x ** 3 - 32 * x + 5)


def powell(x):
    a, b, c, d = x[0::4], x[1::4], x[2::4], x[3::4]
    v = np.sum((a + 10 * b) ** 2 + 5 * (c - d) ** 2 + (b - 2 * c) ** 4 + 10 * (a - d) ** 4)
    g = np.zeros_like(x)
    g[0::4] = 2 * (a + 10 * b) + 40 * (a - d) ** 3
    g[1::4] = 20 * (a + 10 * b) + 4 * (b - 2 * c) ** 3
    g[2::4] = 10 * (c - d) - 8 * (b - 2 * c) ** 3
    g[3::4] = -10 * (c - d) - 40 * (a - d) ** 3
    return float(v), g


def boxed_sphere(x):
    return float(np.sum((x - 3.0) ** 2)), 2.0 * (x - 3.0)


# name, function, bounds, start, built-in problem (or None)
CASES = [
    ("rosenbrock 2", rosenbrock, [[-5.0, 5.0]] * 2, [-1.2, 1.0], {"type": "rosenbrock", "dimensions": 2}),
    ("rosenbrock 10", rosenbrock, [[-5.0, 5.0]] * 10, [-1.2, 1.0] * 5, {"type": "rosenbrock", "dimensions": 10}),
    ("rosenbrock 100", rosenbrock, [[-5.0, 5.0]] * 100, [-1.2, 1.0] * 50, {"type": "rosenbrock", "dimensions": 100}),
    ("beale", beale, [[-4.5, 4.5]] * 2, [1.0, 1.0], None),
    ("dixon_price 10", dixon_price, [[-10.0, 10.0]] * 10, [2.0] * 10, {"type": "dixon_price", "dimensions": 10}),
    ("zakharov 10", zakharov, [[-5.0, 10.0]] * 10, [1.0] * 10, {"type": "zakharov", "dimensions": 10}),
    ("trid 10", trid, [[-100.0, 100.0]] * 10, [0.0] * 10, {"type": "trid", "dimensions": 10}),
    ("styblinski_tang 10", styblinski_tang, [[-5.0, 5.0]] * 10, [0.5] * 10,
     {"type": "styblinski_tang", "dimensions": 10}),
    ("powell 12", powell, [[-4.0, 5.0]] * 12, [3.0, -1.0, 0.0, 1.0] * 3, {"type": "powell", "dimensions": 12}),
    ("boxed sphere 10", boxed_sphere, [[-1.0, 2.0]] * 10, [0.0] * 10, None),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    print(f"{'case':<20} {'evals ours/scipy':>17} {'value ours':>12} {'value scipy':>12} "
          f"{'ms ours':>8} {'ms scipy':>8} {'time ratio':>10} {'ms built-in':>11}")
    goals = 0
    for name, f, bounds, start, problem in CASES:
        text = json.dumps({"genome": {"type": "real", "bounds": bounds},
                           "algorithm": {"type": "lbfgsb", "initial_genome": start, "memory": 10,
                                         "max_line_search": 20},
                           "objectives": ["minimize"], "stop": {"generations": 15000}})
        ours, t_ours = timed(lambda: quorlane.run(text, lambda x: f(np.asarray(x)), combined_gradient=True),
                             args.repeat)
        theirs, t_theirs = timed(lambda: optimize.minimize(f, np.array(start, dtype=float), jac=True,
                                                           method="L-BFGS-B", bounds=bounds,
                                                           options={"maxcor": 10, "maxls": 20, "maxiter": 15000}),
                                 args.repeat)
        built_in = ""
        if problem is not None:
            _, t_built_in = timed(lambda: quorlane.run(text, None, problem=json.dumps(problem)), args.repeat)
            built_in = f"{1e3 * t_built_in:11.3f}"
        same_value = ours["best_fitness"] <= theirs.fun + 1e-8
        goals += same_value and ours["evaluations"] <= theirs.nfev
        print(f"{name:<20} {ours['evaluations']:>8}/{theirs.nfev:<8} {ours['best_fitness']:12.4g} {theirs.fun:12.4g} "
              f"{1e3 * t_ours:8.3f} {1e3 * t_theirs:8.3f} {t_ours / t_theirs:10.3f} {built_in}")
    print(f"SciPy's final value (within 1e-8) with no more evaluations: {goals} of {len(CASES)}")


if __name__ == "__main__":
    main()
