"""Bayesian optimisation through `run`: quality on Branin and G24, constraints from a
Python fitness, determinism across thread counts and processes, and the refusals."""

import json
import subprocess
import sys

import numpy as np
import pytest

import quorlane

BRANIN_MIN = 0.39788735772973816


def config(algorithm=None, bounds=((-5.0, 10.0), (0.0, 15.0)), stop=None, objectives=("minimize",)):
    return json.dumps({"genome": {"type": "real", "bounds": [list(b) for b in bounds]},
                       "algorithm": {"type": "bo", **(algorithm or {})},
                       "objectives": list(objectives), "stop": stop or {"evaluations": 30}})


def test_branin_within_thirty_evaluations():
    regrets = [quorlane.run(config({"seed": seed}), None, problem='{"type": "branin"}')["best_fitness"] - BRANIN_MIN
               for seed in range(3)]
    assert np.median(regrets) < 1e-2


def test_g24_ends_with_a_feasible_best():
    result = quorlane.run(config({"seed": 3}, bounds=((0.0, 3.0), (0.0, 4.0))), None, problem='{"type": "g24"}')
    assert result["violation"] == 0.0
    assert result["best_fitness"] < -5.4  # the optimum is -5.50801


def test_a_python_fitness_with_two_constraints():
    seen = []

    def fitness(x):
        seen.append(tuple(x))
        # Minimise the distance to (1, 1) inside the disc of radius 1 and above x0 = 0.2.
        return float(np.sum((x - 1.0) ** 2)), np.array([x[0] ** 2 + x[1] ** 2 - 1.0, 0.2 - x[0]])

    result = quorlane.run(config({"seed": 5}, bounds=((-1.0, 1.0), (-1.0, 1.0)), stop={"evaluations": 25}),
                           fitness, constraints=2)
    assert result["violation"] == 0.0
    assert result["best_fitness"] < 0.2  # the optimum, at (√½, √½), is 0.1716
    assert len(set(seen)) == len(seen) == 25  # no genome asked twice


def test_maximising_reports_the_largest_value():
    result = quorlane.run(config({"seed": 2}, bounds=((-2.0, 2.0),), objectives=("maximize",), stop={"evaluations": 12}),
                           lambda x: float(1.0 - (x[0] - 0.5) ** 2))
    assert result["best_fitness"] > 0.99


def test_the_first_ask_is_the_design_then_one_batch_per_generation():
    sizes = []

    def fitness(xs):
        sizes.append(len(xs))
        return np.sum(np.asarray(xs) ** 2, axis=1), None

    result = quorlane.run(config({"seed": 1, "initial_points": 10, "batch": 3, "raw_samples": 200},
                                  stop={"generations": 2}), fitness, batch=True)
    assert sizes == [10, 3, 3]
    assert result["generations"] == 2 and result["evaluations"] == 16


SCRIPT = """
import json, os, sys
if sys.argv[1] == "one":
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
import quorlane
text = json.dumps({"genome": {"type": "real", "bounds": [[-5, 10], [0, 15]]},
                   "algorithm": {"type": "bo", "seed": 9, "batch": 2, "raw_samples": 300},
                   "objectives": ["minimize"], "stop": {"evaluations": 20}})
r = quorlane.run(text, None, problem='{"type": "branin"}')
print(r["best_genome"].tobytes().hex(), r["best_fitness"].hex())
"""


def test_same_seed_same_run_with_one_and_many_threads_in_two_processes():
    outputs = [subprocess.run([sys.executable, "-c", SCRIPT, threads], capture_output=True, text=True,
                              check=True).stdout for threads in ("one", "many", "many")]
    assert outputs[0] == outputs[1] == outputs[2]


@pytest.mark.parametrize("algorithm, bounds, objectives, message", [
    ({"batch": 1}, ((0.0, 1.0),), ("minimize", "minimize"),
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({}, ((1.0, 1.0), (2.0, 2.0)), ("minimize",),
     "invalid setting `representation`: Bayesian optimization needs a gene with more than one value"),
    ({"initial_points": 0}, ((0.0, 1.0),), ("minimize",), "invalid setting `initial_points`: must be at least 1, got 0"),
    ({"initial_points": 16777217}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `initial_points`: must be at most 16777216 (2^24), got 16777217"),
    ({"initial_points": 1, "initial_genomes": [[0.5], [0.25]]}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `initial_genomes`: at most the initial points, 1, got 2"),
    ({"initial_genomes": [[0.5, 1.0], [0.0, 0.0], [0.5, 1.0]]}, ((0.0, 1.0), (0.0, 1.0)), ("minimize",),
     "invalid setting `initial_genomes`: genome 2 is given twice: Reals { genes: [0.5, 1.0] }"),
    ({"initial_genomes": [[0.5, 3.0]]}, ((0.0, 1.0), (0.0, 1.0)), ("minimize",),
     "invalid setting `initial_genomes`: gene 1 is 3, outside 0.0..=1.0"),
    ({"acquisition": {"type": "probability_of_improvement", "xi": -1}}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `acquisition`: xi must be finite and at least 0, got -1"),
    ({"noise": {"type": "learned", "min": 0}}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `noise`: a learned noise's least variance must be between 0 and 1 (exclusive), and a fixed one "
     "finite and at least 0; got Learned { min: 0.0 }"),
    ({"raw_samples": 0}, ((0.0, 1.0),), ("minimize",), "invalid setting `raw_samples`: must be at least 1, got 0"),
    ({"acquisition_starts": 1001}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `acquisition_starts`: must be at least 1 and at most the raw samples, 1000, got 1001"),
    ({"hyperparameter_starts": 0}, ((0.0, 1.0),), ("minimize",),
     "invalid setting `hyperparameter_starts`: must be at least 1, got 0"),
    ({"batch": 0}, ((0.0, 1.0),), ("minimize",), "invalid setting `batch`: must be at least 1, got 0"),
    ({"initial_points": 4}, ((1.0, 1.0 + 2.0 ** -52),), ("minimize",),
     "invalid setting `initial_points`: the search space has fewer than 4 distinct points"),
])
def test_refusals(algorithm, bounds, objectives, message):
    with pytest.raises(ValueError) as caught:
        quorlane.run(config(algorithm, bounds=bounds, objectives=objectives), lambda x: float(x[0]))
    assert str(caught.value) == message


def test_the_upper_confidence_bound_is_refused_with_constraints():
    with pytest.raises(ValueError) as caught:
        quorlane.run(config({"acquisition": {"type": "upper_confidence_bound", "beta": 2}}, bounds=((0.0, 1.0),)),
                      lambda x: (float(x[0]), np.array([x[0] - 0.5])), constraints=1)
    assert str(caught.value) == (
        "invalid setting `acquisition`: the fitness function gives 1 constraints, and Bayesian optimization with "
        "constraints weighs the expected improvement (or its logarithm, or the probability of improvement) by the "
        "probability of feasibility: the upper confidence bound can't be weighed so")


def test_a_search_space_without_new_points_ends_converged():
    result = quorlane.run(config({"seed": 4, "initial_points": 2}, bounds=((1.0, 1.0 + 2.0 ** -52),),
                                  stop={"generations": 50}), lambda x: float(x[0]))
    assert result["stop_reason"] == "converged" and result["evaluations"] == 2


def integer_config(algorithm=None, bounds=((0, 2), (0, 2)), stop=None, objectives=("minimize",)):
    return json.dumps({"genome": {"type": "integer", "bounds": [list(b) for b in bounds]},
                       "algorithm": {"type": "bo", **(algorithm or {})},
                       "objectives": list(objectives), "stop": stop or {"generations": 100}})


def test_an_integer_grid_of_nine_points_ends_converged():
    seen = []

    def fitness(x):
        seen.append(tuple(int(v) for v in x))
        return float((x[0] - 1) ** 2 + (x[1] - 2) ** 2)

    result = quorlane.run(integer_config({"seed": 1, "batch": 2}), fitness)
    assert result["stop_reason"] == "converged"
    assert sorted(seen) == [(a, b) for a in range(3) for b in range(3)]
    assert result["best_genome"].dtype == np.int64 and list(result["best_genome"]) == [1, 2]


def test_integer_genomes_find_the_minimum():
    result = quorlane.run(integer_config({"seed": 3, "initial_genomes": [[-20, 20, 3.0]]}, bounds=((-20, 20),) * 3,
                                          stop={"evaluations": 40}),
                           lambda x: float(np.sum((x - 3) ** 2)))
    assert result["best_fitness"] <= 1.0


@pytest.mark.parametrize("algorithm, objectives, message", [
    ({"initial_genomes": [[1, 2.5]]}, ("minimize", "minimize"),
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({"initial_genomes": [[1, 2.5]]}, ("minimize",),
     "the initial genomes of an Integer genome are whole numbers, not 2.5"),
    ({"initial_genomes": [[1, 2.0 ** 53 + 2]]}, ("minimize",),
     "the initial genomes of an Integer genome are whole numbers, not 9007199254740994"),
    ({"initial_genomes": [[1, 2.0 ** 53]]}, ("minimize",),
     "invalid setting `initial_genomes`: gene 1 is 9007199254740992, outside 0..=2"),
    ({"initial_points": 10}, ("minimize",),
     "invalid setting `initial_points`: at most the 9 points of the lattice, got 10"),
    ({"initial_genomes": [[1, 2], [0, 0], [1, 2]]}, ("minimize",),
     "invalid setting `initial_genomes`: genome 2 is given twice: Integers { genes: [1, 2] }"),
])
def test_integer_refusals(algorithm, objectives, message):
    with pytest.raises(ValueError) as caught:
        quorlane.run(integer_config(algorithm, objectives=objectives), lambda x: float(x[0]))
    assert str(caught.value) == message
