import json
import subprocess
import sys
import pathlib

import numpy as np
import pytest

import quorlane
from run_support import ALGORITHMS, BOUNDS, KEYS, Counted, bumpy, config, sphere, sphere_problem


def check_shape(result):
    assert list(result) == KEYS
    genome = result["best_genome"]
    assert isinstance(genome, np.ndarray) and genome.dtype == np.float64 and genome.shape == (len(BOUNDS),)
    for value, (low, high) in zip(genome, BOUNDS):
        assert low <= value <= high
    assert type(result["generations"]) is int and type(result["evaluations"]) is int
    assert type(result["seconds"]) is float and result["seconds"] >= 0.0
    assert result["violation"] == 0.0


@pytest.mark.parametrize("name", ALGORITHMS)
def test_builtin_problem(name):
    result = quorlane.run(config(name, {"generations": 12}), None, problem=sphere_problem())
    check_shape(result)
    assert result["stop_reason"] == "generations" and result["generations"] == 12
    assert result["best_fitness"] == sphere(result["best_genome"])
    # Far better than a random point of the box, whose expected value is about 24.
    assert result["best_fitness"] < 5.0


@pytest.mark.parametrize("name", ALGORITHMS)
@pytest.mark.parametrize("sense, stop", [("minimize", {"evaluations": 300}), ("maximize", {"generations": 9})])
def test_python_fitness(name, sense, stop):
    fitness = Counted(bumpy, sign=1.0 if sense == "minimize" else -1.0)
    result = quorlane.run(config(name, stop, objectives=[sense]), fitness)
    check_shape(result)
    assert result["evaluations"] == len(fitness.values)
    assert result["best_fitness"] == fitness(result["best_genome"])
    # The best is the best value the function ever returned.
    best_seen = min(fitness.values[:-1]) if sense == "minimize" else max(fitness.values[:-1])
    assert result["best_fitness"] == best_seen
    if "evaluations" in stop:
        assert result["stop_reason"] == "evaluations"
        assert stop["evaluations"] <= result["evaluations"] < stop["evaluations"] + 60
    else:
        assert result["stop_reason"] == "generations" and result["generations"] == stop["generations"]


@pytest.mark.parametrize("name", ["de", "cmaes"])
def test_target_and_stagnation(name):
    result = quorlane.run(config(name, {"target": 0.26, "generations": 500}), None, problem=sphere_problem())
    assert result["stop_reason"] == "target" and result["best_fitness"] <= 0.26
    result = quorlane.run(config(name, {"stagnation": 3, "generations": 10000}), None, problem=sphere_problem())
    assert result["stop_reason"] in ("stagnation", "converged") and result["generations"] < 10000


def test_invalid_solutions_only():
    result = quorlane.run(config("cmaes", {"generations": 3}), lambda x: None)
    assert list(result) == KEYS
    assert result["best_fitness"] is None and np.isnan(result["violation"])
    assert result["best_genome"].shape == (len(BOUNDS),)


def test_constrained_best():
    # Feasible only where x0 >= 1: the best keeps a zero violation and respects it.
    def fitness(x):
        return (sphere(x), max(0.0, 1.0 - x[0]))

    result = quorlane.run(config("de", {"generations": 40}), fitness)
    assert result["violation"] == 0.0 and result["best_genome"][0] >= 1.0
    assert result["best_fitness"] == sphere(result["best_genome"])


SAME_SEED_SCRIPT = """
import quorlane, sys
sys.path.insert(0, {here!r})
from run_support import ALGORITHMS, Counted, bumpy, config, sphere_problem
for name in ALGORITHMS:
    for kwargs in ({{"problem": sphere_problem()}}, {{}}):
        result = quorlane.run(config(name, {{"generations": 6}}), Counted(bumpy), **kwargs)
        del result["seconds"]
        result["best_genome"] = result["best_genome"].tobytes().hex()
        print(name, sorted(kwargs), result)
"""


def test_same_seed_same_result_in_two_processes():
    script = SAME_SEED_SCRIPT.format(here=str(pathlib.Path(__file__).parent))
    outputs = [subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
               for _ in range(2)]
    assert outputs[0] == outputs[1]
    assert len(outputs[0].splitlines()) == 2 * len(ALGORITHMS)


@pytest.mark.parametrize("name", ALGORITHMS)
def test_builtin_problem_on_the_worker_pool(name):
    # Evaluating on the pool changes nothing but the time taken.
    results = [quorlane.run(config(name, {"generations": 8}), None, problem=sphere_problem(), parallel=parallel)
               for parallel in (False, True)]
    for result in results:
        del result["seconds"]
        result["best_genome"] = result["best_genome"].tobytes()
    assert results[0] == results[1]


# Built-in problems on list genomes: the run evaluates the bit-string and integer
# problems itself, with the problem's own sense.
LIST_GA = {"type": "ga", "population_size": 20, "seed": 5, "select": {"type": "tournament", "size": 2},
           "crossover": {"type": "uniform"}}


@pytest.mark.parametrize(
    "genome, mutate, problem, objective, check",
    [
        ({"type": "binary", "length": 40}, {"type": "bit_flip", "rate": 0.05}, {"type": "one_max", "bits": 40},
         "maximize", lambda genome: float(np.count_nonzero(genome))),
        ({"type": "binary", "length": 30}, {"type": "bit_flip", "rate": 0.05}, {"type": "leading_ones", "bits": 30},
         "maximize", lambda genome: float(np.argmin(np.append(genome, False)))),
        ({"type": "integer", "bounds": [[12, 60]] * 4}, {"type": "uniform", "rate": 0.25}, {"type": "gear_train"},
         "minimize", None),
    ],
)
def test_builtin_list_problems(genome, mutate, problem, objective, check):
    run_config = json.dumps({
        "genome": genome,
        "algorithm": dict(LIST_GA, mutate=mutate),
        "objectives": [objective],
        "stop": {"generations": 30},
    })
    result = quorlane.run(run_config, None, problem=json.dumps(problem))
    assert result["stop_reason"] == "generations" and result["evaluations"] > 0
    if check is not None:
        assert result["best_fitness"] == check(result["best_genome"])
    else:
        assert result["best_fitness"] >= 0.0
    again = quorlane.run(run_config, None, problem=json.dumps(problem), parallel=True)
    assert again["best_fitness"] == result["best_fitness"]
    assert np.array_equal(again["best_genome"], result["best_genome"])
