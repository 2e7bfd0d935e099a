"""MMA and GCMMA against NLopt's `LD_MMA` and `LD_CCSAQ` (its conservative variant).

1. Evaluations until a point is within 1e-6 of the known optimum with a violation below
   1e-8, on Svanberg's toy problem (3 genes, 2 constraints) and the cantilever beam (5
   genes, 1 constraint), from the same start, with the same Python function on both sides.
   NLopt runs with xtol_rel 1e-10.
2. Time per iteration on a separable problem of 100,000 genes with one linear
   constraint: ours with `parallel_sums` off and on, NLopt's LD_MMA. Ratios are ours /
   NLopt's, measured in this run.

    PYTHONPATH=build/release/python .venv-bench/bin/python bench/mma_bench.py [--iterations N]
"""

import argparse
import json
import time

import nlopt
import numpy as np

import quorlane

CENTRES = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])
BEAM = np.array([61.0, 37.0, 19.0, 7.0, 1.0])


def toy(x):
    return float(x @ x), 2.0 * x, ((x - CENTRES) ** 2).sum(axis=1) - 9.0, 2.0 * (x - CENTRES)


def beam(x):
    g = np.array([np.sum(BEAM / x ** 3) - 1.0])
    return float(0.0624 * np.sum(x)), np.full(5, 0.0624), g, (-3.0 * BEAM / x ** 4).reshape(1, 5)


CASES = [("toy", toy, [(0.0, 5.0)] * 3, [4.0, 3.0, 2.0], 8.770245898),
         ("cantilever", beam, [(1.0, 10.0)] * 5, [5.0] * 5, 1.339956367)]


class Counter:
    """Counts calls until the first one within 1e-6 of the optimum and feasible to 1e-8."""

    def __init__(self, function, optimum):
        self.function, self.optimum, self.calls, self.reached = function, optimum, 0, None

    def __call__(self, x):
        x = np.asarray(x, dtype=float)
        value, gradient, g, jacobian = self.function(x)
        self.calls += 1
        if self.reached is None and abs(value - self.optimum) <= 1e-6 and np.max(g, initial=0.0) < 1e-8:
            self.reached = self.calls
        return value, gradient, g, jacobian


def ours(case, method):
    name, function, bounds, start, optimum = case
    counter = Counter(function, optimum)
    config = {"genome": {"type": "real", "bounds": [list(b) for b in bounds]}, "objectives": ["minimize"],
              "algorithm": {"type": "mma", "method": method, "initial_genome": start},
              "stop": {"generations": 2000}}
    quorlane.run(json.dumps(config), counter, combined_gradient=True, constraints=len(function(np.array(start))[2]))
    return counter.reached, counter.calls


def theirs(case, algorithm):
    name, function, bounds, start, optimum = case
    counter = Counter(function, optimum)
    n = len(start)
    m = len(function(np.array(start))[2])
    opt = nlopt.opt(algorithm, n)
    opt.set_lower_bounds([b[0] for b in bounds])
    opt.set_upper_bounds([b[1] for b in bounds])

    def objective(x, grad):
        value, gradient, _, _ = counter(x)
        if grad.size:
            grad[:] = gradient
        return value

    def constraints(result, x, grad):
        _, _, g, jacobian = function(np.asarray(x))
        result[:] = g
        if grad.size:
            grad[:] = jacobian

    opt.add_inequality_mconstraint(constraints, [0.0] * m)
    opt.set_min_objective(objective)
    opt.set_xtol_rel(1e-10)
    opt.set_maxeval(2000)
    opt.optimize(list(start))
    return counter.reached, counter.calls


def large(iterations, n=100_000):
    weights = np.linspace(1.0, 2.0, n)
    row = np.ones((1, n))

    def separable(x):
        x = np.asarray(x)
        return (float(np.sum(weights * (x - 0.75) ** 2)), 2.0 * weights * (x - 0.75),
                np.array([np.sum(x) - 0.25 * n]), row)

    out = {}
    for pooled in (False, True):
        config = {"genome": {"type": "real", "bounds": [[0.0, 1.0]] * n}, "objectives": ["minimize"],
                  "algorithm": {"type": "mma", "initial_genome": [0.1] * n, "parallel_sums": pooled},
                  "stop": {"generations": iterations}}
        start = time.perf_counter()
        result = quorlane.run(json.dumps(config), separable, combined_gradient=True, constraints=1)
        out[f"ours, parallel_sums {'on' if pooled else 'off'}"] = (time.perf_counter() - start) / result["evaluations"]

    opt = nlopt.opt(nlopt.LD_MMA, n)
    opt.set_lower_bounds(0.0)
    opt.set_upper_bounds(1.0)
    calls = [0]

    def objective(x, grad):
        calls[0] += 1
        value, gradient, _, _ = separable(x)
        if grad.size:
            grad[:] = gradient
        return value

    def constraint(x, grad):
        if grad.size:
            grad[:] = 1.0
        return float(np.sum(x) - 0.25 * n)

    opt.add_inequality_constraint(constraint, 0.0)
    opt.set_min_objective(objective)
    opt.set_maxeval(iterations)
    start = time.perf_counter()
    opt.optimize([0.1] * n)
    out["NLopt LD_MMA"] = (time.perf_counter() - start) / calls[0]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--iterations", type=int, default=30)
    args = parser.parse_args()
    print("evaluations to 1e-6 of the optimum, violation < 1e-8 (total evaluations in brackets)")
    for case in CASES:
        row = {"mma": ours(case, "mma"), "gcmma": ours(case, "gcmma"),
               "LD_MMA": theirs(case, nlopt.LD_MMA), "LD_CCSAQ": theirs(case, nlopt.LD_CCSAQ)}
        print(f"  {case[0]:<11}" + "".join(f"  {k} {v[0]} ({v[1]})" for k, v in row.items()))
    print(f"time per iteration, 100,000 genes, one linear constraint ({args.iterations} iterations)")
    times = large(args.iterations)
    reference = times["NLopt LD_MMA"]
    for name, seconds in times.items():
        print(f"  {name:<28} {seconds * 1e3:8.2f} ms   ratio {seconds / reference:.2f}")


if __name__ == "__main__":
    main()
