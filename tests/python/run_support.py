"""Run configurations shared by the tests of `run`: one small setting per algorithm,
a bounded real genome and a Python fitness whose value is easy to recompute."""

import json
import math

import numpy as np

BOUNDS = [[-5.0, 3.0], [-2.0, 6.0], [0.5, 4.0], [-1.0, 1.0]]

ALGORITHMS = {
    "ga": {"type": "ga", "population_size": 16, "seed": 11, "select": {"type": "tournament", "size": 2},
           "crossover": {"type": "simulated_binary", "eta": 15.0},
           "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.25}},
    "de": {"type": "de", "population_size": 16, "seed": 12},
    "es": {"type": "es", "parents": 4, "offspring": 16, "seed": 13},
    "cmaes": {"type": "cmaes", "seed": 14},
    "pso": {"type": "pso", "population_size": 16, "seed": 15},
    "open_es": {"type": "open_es", "population_size": 16, "sigma": 0.1, "seed": 16,
                "optimizer": {"type": "adam", "learning_rate": 0.2, "beta1": 0.9, "beta2": 0.999}},
}

KEYS = ["best_genome", "best_fitness", "violation", "generations", "evaluations", "seconds", "stop_reason"]


def config(algorithm, stop, objectives=("minimize",), bounds=BOUNDS):
    if isinstance(algorithm, str):
        algorithm = ALGORITHMS[algorithm]
    return json.dumps({"genome": {"type": "real", "bounds": bounds}, "algorithm": algorithm,
                       "objectives": list(objectives), "stop": stop})


def sphere_problem(n=len(BOUNDS)):
    return json.dumps({"type": "sphere", "dimensions": n})


def sphere(x):
    """The built-in sphere's value, summed in the same order."""
    total = 0.0
    for v in x:
        total = total + v * v
    return total


def bumpy(x):
    """A shifted bowl with ripples; its minimum lies inside BOUNDS."""
    return sum((v - 0.75) ** 2 + 0.1 * (1.0 - math.cos(3.0 * (v - 0.75))) for v in x)


def rosenbrock(x):
    x = np.asarray(x, dtype=float)
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


def rosenbrock_gradient(x):
    """Rosenbrock's gradient, written out."""
    x = np.asarray(x, dtype=float)
    g = np.zeros_like(x)
    g[:-1] = -400.0 * x[:-1] * (x[1:] - x[:-1] ** 2) - 2.0 * (1.0 - x[:-1])
    g[1:] += 200.0 * (x[1:] - x[:-1] ** 2)
    return g


class Counted:
    """A fitness that counts its calls and keeps every value it returned."""

    def __init__(self, function, sign=1.0):
        self.function = function
        self.sign = sign
        self.values = []

    def __call__(self, x):
        value = self.sign * self.function(x)
        self.values.append(value)
        return value
