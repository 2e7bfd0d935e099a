"""Run configurations and checks shared by the tests of the multi-objective algorithms
through `run`: the genome families with their variation, a K-objective fitness whose
values are easy to recompute, and the comparison of two result dicts."""

import numpy as np

import quorlane

KEYS = ["front_genomes", "front_objectives", "front_violations", "generations", "evaluations", "seconds",
        "stop_reason"]

SBX = {"type": "simulated_binary", "eta": 15.0}
PM = {"type": "polynomial", "eta": 20.0, "rate": 0.2}

# family: (genome record, crossover, mutation, dtype, width of a front row)
FAMILIES = {
    "real": ({"type": "real", "bounds": [[0.0, 1.0]] * 5}, SBX, PM, np.float64, 5),
    "integer": ({"type": "integer", "bounds": [[0, 9]] * 4}, {"type": "uniform"}, {"type": "uniform", "rate": 0.3},
                np.int64, 4),
    "binary": ({"type": "binary", "length": 70}, {"type": "uniform"}, {"type": "bit_flip", "rate": 0.02},
               np.bool_, 70),
    "permutation": ({"type": "permutation", "length": 6}, {"type": "order"}, {"type": "swap", "count": 1},
                    np.int64, 6),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[0.0, 1.0]] * 3, "initial_step": 0.2},
                      {"type": "uniform"}, {"type": "self_adaptive"}, np.float64, 3),
}


def objectives(x, k):
    """K objectives of any genome row: the squared distances to 0, 1, ..., k-1, summed
    left to right."""
    v = [float(g) for g in x]
    out = []
    for c in range(k):
        total = 0.0
        for g in v:
            total = total + (g - c) ** 2
        out.append(total)
    return out


class Counted:
    """A fitness that counts the genomes it was given, per genome or in a batch."""

    def __init__(self, k, batch=False):
        self.k, self.batch, self.genomes = k, batch, 0

    def __call__(self, x):
        if self.batch:
            self.genomes += len(x)
            return np.array([objectives(row, self.k) for row in x], dtype=np.float64), None
        self.genomes += 1
        return objectives(x, self.k)


def dominates(a, b):
    return bool(np.all(a <= b) and np.any(a < b))


def assert_non_dominated(front):
    for i in range(len(front)):
        for j in range(len(front)):
            assert i == j or not dominates(front[j], front[i])


def run(text, fitness, mode="serial", **kwargs):
    return quorlane.run(text, fitness, batch=mode == "batch", parallel=mode == "parallel", **kwargs)


def same(a, b):
    assert list(a) == list(b)
    for key in KEYS:
        if key == "seconds":
            continue
        if isinstance(a[key], np.ndarray):
            assert a[key].dtype == b[key].dtype and a[key].shape == b[key].shape
            assert a[key].tobytes() == b[key].tobytes(), key
        else:
            assert a[key] == b[key], key
