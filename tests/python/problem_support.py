"""Calls shared by the tests of the built-in problems' module functions, and the short
NSGA-II runs on them."""

import json

import numpy as np

import quorlane


def call_problem(call, problem):
    """One of the module's problem functions on a problem description, with small fixed
    inputs: what a refusal test needs to reach the description's checks."""
    if call == "evaluate":
        return quorlane.evaluate(problem, np.zeros((2, 11)))
    if call == "constraints":
        return quorlane.constraints(problem, np.zeros(12))
    if call == "optimal_front":
        return quorlane.optimal_front(problem, 3)
    return quorlane.problem_optimum(problem)


def description(tag, **extra):
    return json.dumps({"type": tag, **extra})


def ours(problem, x):
    """Our objectives, total violations and constraint values of the rows of x."""
    objectives, violations = quorlane.evaluate(problem, x)
    values = np.array([quorlane.constraints(problem, row) for row in x])
    return objectives, violations, values


def relative_close(a, b, tol=1e-12):
    """Within tol relative to the larger of |b| and 1."""
    a, b = np.asarray(a), np.asarray(b)
    assert a.shape == b.shape
    assert np.all(np.abs(a - b) <= tol * np.maximum(np.abs(b), 1.0)), np.max(np.abs(a - b) / np.maximum(np.abs(b), 1.0))


def peer_genomes(peer, seed, count):
    """Seeded uniform genomes inside a peer problem's bounds (xl, xu, n_var)."""
    return peer.xl + (peer.xu - peer.xl) * np.random.default_rng(seed).random((count, peer.n_var))


def nsga2(bounds, population=24, generations=12, seed=9, objectives=2):
    """A real-genome NSGA-II with the usual variation: SBX and polynomial mutation at one
    gene in n."""
    n = len(bounds)
    return json.dumps({
        "genome": {"type": "real", "bounds": bounds},
        "algorithm": {"type": "nsga2", "population_size": population, "seed": seed,
                      "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                    "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1 / n}}},
        "objectives": ["minimize"] * objectives, "stop": {"generations": generations}})


def never_called(x):
    raise AssertionError("the built-in problem evaluates the run")


def check_short_runs(problem, bounds, seed=9, objectives=2):
    """A short NSGA-II run (24 members, 12 generations) on a built-in problem: the front
    is the problem's own values of the front genomes, and the worker pool gives the
    serial values bit for bit. Returns the serial and the parallel result."""
    text = nsga2(bounds, seed=seed, objectives=objectives)
    result = quorlane.run(text, never_called, problem=problem)
    assert result["evaluations"] == 24 * 13
    objectives, violations = quorlane.evaluate(problem, result["front_genomes"])
    assert np.array_equal(result["front_objectives"], objectives)
    assert np.array_equal(result["front_violations"], violations)
    parallel = quorlane.run(text, never_called, problem=problem, parallel=True)
    for key in ("front_genomes", "front_objectives", "front_violations"):
        assert parallel[key].tobytes() == result[key].tobytes(), key
    return result, parallel
