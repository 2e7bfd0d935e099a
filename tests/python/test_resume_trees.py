"""Checkpoints of tree runs: the genetic algorithm, its island model and NSGA-II over GP
trees, stopped and resumed, end exactly where an unbroken run ends (the same dict but
`seconds`, the same last checkpoint file), scored natively or by a Python fitness."""

import json

import pytest

import quorlane
from gp_support import description
from resume_support import check_resume_matches_unbroken

KOZA1 = quorlane.RegressionProblem("Koza-1")
MUX = quorlane.BooleanProblem("multiplexer", 2)

VARIATION = {
    "crossover": {"type": "subtree", "internal_rate": 0.8},
    "mutate": {"type": "mutations", "mutations": [[1.0, {"type": "subtree", "max_depth": 2}],
                                                  [0.5, {"type": "hoist"}],
                                                  [1.0, {"type": "point", "count": 1}],
                                                  [1.0, {"type": "constant", "sigma": 0.3}]]},
}


def ga(seed):
    return {"type": "ga", "population_size": 14, "seed": seed, "select": {"type": "tournament", "size": 3},
            **VARIATION}


def size_and_leaves(tree):
    """Two objectives of a tree in plain Python: its text length and its node count."""
    return [float(len(str(tree))), float(len(tree))]


# (algorithm, objectives, primitives, fitness)
RUNS = {
    "ga-koza1": (ga(3), ["minimize"], KOZA1.primitives(), KOZA1),
    "ga-multiplexer": (ga(4), ["minimize"], MUX.primitives(), MUX),
    "ga-python": (ga(9), ["maximize"], KOZA1.primitives(), lambda tree: float(len(str(tree)))),
    "islands-koza1": ({"type": "islands", "islands": [ga(1), ga(2), ga(5)], "interval": 2, "migrants": 1,
                       "topology": "random", "seed": 6}, ["minimize"], KOZA1.primitives(), KOZA1),
    "nsga2-with-size": ({"type": "nsga2", "population_size": 14, "seed": 7, "variation": VARIATION},
                        ["minimize", "minimize"], KOZA1.primitives(), quorlane.WithSize(KOZA1)),
    "nsga2-python": ({"type": "nsga2", "population_size": 12, "seed": 8, "variation": VARIATION},
                     ["minimize", "minimize"], KOZA1.primitives(), size_and_leaves),
}


# Every run serially, and one native and one Python run in parallel.
CASES = [(name, False) for name in RUNS] + [("islands-koza1", True), ("nsga2-python", True)]


@pytest.mark.parametrize("name, parallel", CASES, ids=[f"{n}-{'parallel' if p else 'serial'}" for n, p in CASES])
def test_tree_runs_resume_exactly(name, parallel, tmp_path):
    algorithm, objectives, primitives, fitness = RUNS[name]
    genome = json.loads(description(primitives, max_depth=8, max_size=60, depths=(1, 3)))

    def text(generations):
        return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": objectives,
                           "stop": {"generations": generations}})

    check_resume_matches_unbroken(text, fitness, tmp_path, stop=6, total=11, parallel=parallel)
