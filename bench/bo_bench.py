"""Bayesian optimisation against scikit-optimize and Optuna, measured in the same run.

Branin (30 evaluations) and the 6-D Hartmann function (60 evaluations), 10 seeds each,
the process pinned to one core and every BLAS at one thread:

- ours: "bo" with its defaults (log expected improvement, 2·d + 2 Latin-hypercube
  initial points) on the built-in problem;
- scikit-optimize 0.10.2: `gp_minimize(acq_func="EI", n_initial_points=2d+2,
  initial_point_generator="lhs")` on the same function in Python;
- Optuna 5.1.0: the TPE sampler (its GP sampler needs torch and is left out).

Printed per case: the median regret after the budget (best value minus the known
minimum) and the time per iteration (seconds per evaluation), with the ratio of the
peer's time to ours. Goal: a median regret no worse than scikit-optimize's on both
functions, and less time per iteration.

    PYTHONPATH=build/release/python .venv-bench/bin/python bench/bo_bench.py [--seeds N]
"""

import argparse
import json
import os
import statistics
import time

for variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(variable, "1")
# One core, for the peers' BLAS and our worker pool alike.
os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})

import numpy as np

import quorlane

HARTMANN6_A = np.array([[10, 3, 17, 3.5, 1.7, 8], [0.05, 10, 17, 0.1, 8, 14],
                        [3, 3.5, 1.7, 10, 17, 8], [17, 8, 0.05, 10, 0.1, 14]])
HARTMANN6_P = 1e-4 * np.array([[1312, 1696, 5569, 124, 8283, 5886], [2329, 4135, 8307, 3736, 1004, 9991],
                               [2348, 1451, 3522, 2883, 3047, 6650], [4047, 8828, 8732, 5743, 1091, 381]])
HARTMANN6_ALPHA = np.array([1.0, 1.2, 3.0, 3.2])


def branin(x):
    a, b, c = 1.0, 5.1 / (4 * np.pi ** 2), 5 / np.pi
    r, s, t = 6.0, 10.0, 1 / (8 * np.pi)
    return float(a * (x[1] - b * x[0] ** 2 + c * x[0] - r) ** 2 + s * (1 - t) * np.cos(x[0]) + s)


def hartmann6(x):
    x = np.asarray(x, dtype=float)
    return float(-np.sum(HARTMANN6_ALPHA * np.exp(-np.sum(HARTMANN6_A * (x - HARTMANN6_P) ** 2, axis=1))))


# name, function, bounds, budget, known minimum, built-in problem
CASES = [
    ("branin", branin, [[-5.0, 10.0], [0.0, 15.0]], 30, 0.39788735772973816, {"type": "branin"}),
    ("hartmann6", hartmann6, [[0.0, 1.0]] * 6, 60, -3.3223680114155147, {"type": "hartmann6"}),
]


def ours(bounds, budget, problem, seed):
    config = {"genome": {"type": "real", "bounds": bounds}, "algorithm": {"type": "bo", "seed": seed},
              "objectives": ["minimize"], "stop": {"evaluations": budget}}
    start = time.perf_counter()
    result = quorlane.run(json.dumps(config), None, problem=json.dumps(problem))
    return result["best_fitness"], time.perf_counter() - start


def skopt_side(function, bounds, budget, seed):
    from skopt import gp_minimize
    d = len(bounds)
    start = time.perf_counter()
    result = gp_minimize(lambda x: function(np.array(x)), [tuple(b) for b in bounds], acq_func="EI",
                         n_calls=budget, n_initial_points=2 * d + 2, initial_point_generator="lhs",
                         random_state=seed)
    return float(result.fun), time.perf_counter() - start


def optuna_side(function, bounds, budget, seed):
    import optuna
    optuna.logging.set_verbosity(optuna.logging.WARNING)

    def objective(trial):
        return function(np.array([trial.suggest_float(f"x{i}", lo, hi) for i, (lo, hi) in enumerate(bounds)]))

    start = time.perf_counter()
    study = optuna.create_study(sampler=optuna.samplers.TPESampler(seed=seed))
    study.optimize(objective, n_trials=budget)
    return float(study.best_value), time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seeds", type=int, default=10)
    args = parser.parse_args()
    print(f"{'case':10s} {'side':16s} {'median regret':>14s} {'s / iteration':>14s} {'time ratio':>11s}")
    for name, function, bounds, budget, minimum, problem in CASES:
        sides = {
            "ours": lambda seed: ours(bounds, budget, problem, seed),
            "scikit-optimize": lambda seed: skopt_side(function, bounds, budget, seed),
            "optuna tpe": lambda seed: optuna_side(function, bounds, budget, seed),
        }
        measured = {}
        for side, call in sides.items():
            runs = [call(seed) for seed in range(args.seeds)]
            regret = statistics.median(value - minimum for value, _ in runs)
            per_iteration = statistics.median(seconds for _, seconds in runs) / budget
            measured[side] = (regret, per_iteration)
        for side, (regret, per_iteration) in measured.items():
            ratio = per_iteration / measured["ours"][1]
            print(f"{name:10s} {side:16s} {regret:14.3e} {per_iteration:14.4f} {ratio:10.1f}x")


if __name__ == "__main__":
    main()
