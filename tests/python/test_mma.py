"""MMA through `run`: two literature problems with constraints, built-in problems, the
sense of the objective, serial = pooled sums, and the refusals."""

import json

import numpy as np
import pytest

import quorlane

CENTRES = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])
BEAM = np.array([61.0, 37.0, 19.0, 7.0, 1.0])


def toy(x):
    g = ((x - CENTRES) ** 2).sum(axis=1) - 9.0
    return float(x @ x), 2.0 * x, g, 2.0 * (x - CENTRES)


def beam(x):
    g = np.array([np.sum(BEAM / x ** 3) - 1.0])
    return float(0.0624 * np.sum(x)), np.full(5, 0.0624), g, (-3.0 * BEAM / x ** 4).reshape(1, 5)


def config(algorithm, bounds, objectives=("minimize",), generations=500, genome_type="real"):
    return json.dumps({"genome": {"type": genome_type, "bounds": bounds}, "objectives": list(objectives),
                       "algorithm": {"type": "mma", **algorithm}, "stop": {"generations": generations}})


@pytest.mark.parametrize("method", ["mma", "gcmma"])
@pytest.mark.parametrize("problem, bounds, start, m, best, genome", [
    (toy, [[0.0, 5.0]] * 3, [4.0, 3.0, 2.0], 2, 8.770246, [2.0175, 1.7800, 1.2375]),
    (beam, [[1.0, 10.0]] * 5, [5.0] * 5, 1, 1.339956, None),
], ids=["toy", "cantilever"])
def test_constrained_literature_optima(method, problem, bounds, start, m, best, genome):
    result = quorlane.run(config({"method": method, "initial_genome": start}, bounds), problem,
                           combined_gradient=True, constraints=m)
    assert result["stop_reason"] == "converged"
    assert result["best_fitness"] == pytest.approx(best, abs=1e-6)
    assert result["violation"] <= 1e-8
    if genome is not None:
        np.testing.assert_allclose(result["best_genome"], genome, atol=1e-4)


def test_builtin_unconstrained_problem_and_maximising():
    result = quorlane.run(config({"method": "gcmma", "seed": 2}, [[-5.0, 5.0]] * 4), None,
                           problem='{"type": "sphere", "dimensions": 4}')
    assert result["stop_reason"] == "converged" and result["best_fitness"] < 1e-12

    def bump(x):
        return float(3.0 - np.sum((x - 0.25) ** 2)), -2.0 * (x - 0.25)

    up = quorlane.run(config({"method": "gcmma", "initial_genome": [1.0, -1.0]}, [[-2.0, 2.0]] * 2,
                              objectives=("maximize",)), bump, combined_gradient=True)
    assert up["stop_reason"] == "converged" and up["best_fitness"] == pytest.approx(3.0, abs=1e-10)


def test_pooled_sums_give_the_serial_run():
    n = 4097
    weights = np.linspace(1.0, 2.0, n)

    def separable(x):
        g = np.array([np.sum(x) - 0.25 * n])
        return float(np.sum(weights * (x - 0.75) ** 2)), 2.0 * weights * (x - 0.75), g, np.ones((1, n))

    runs = [quorlane.run(config({"parallel_sums": pooled, "initial_genome": [0.1] * n}, [[0.0, 1.0]] * n,
                                 generations=8), separable, combined_gradient=True, constraints=1)
            for pooled in (False, True)]
    assert np.array_equal(runs[0]["best_genome"], runs[1]["best_genome"])
    assert runs[0]["best_fitness"] == runs[1]["best_fitness"]


@pytest.mark.parametrize("run_args, message", [
    ({"problem": '{"type": "g06"}', "fitness": None},
     "MMA needs the gradient of the score: supply it with `Differentiable`, or with "
     "`Constrained::differentiable` for a problem with constraints"),
    ({"fitness": lambda x: ((1.0, 0.5), np.ones(2)), "combined_gradient": True},
     "the fitness function returns a constraint violation, but provides no constraint values"),
    ({"fitness": lambda x: (float("nan"), np.ones(2)), "combined_gradient": True},
     "the fitness at the initial point is Fitness(invalid): MMA needs a valid score"),
])
def test_refusals(run_args, message):
    args = dict(run_args)
    fitness = args.pop("fitness")
    bounds = [[13.0, 100.0], [0.0, 100.0]]
    with pytest.raises(ValueError) as caught:
        quorlane.run(config({"initial_genome": [20.0, 5.0]}, bounds), fitness, **args)
    assert message in str(caught.value)


def test_setting_refusal():
    with pytest.raises(ValueError, match=r"asymptote_decrease.*must be above 0 and at most 1, got 0"):
        quorlane.run(config({"asymptote_decrease": 0.0}, [[0.0, 1.0]]), None,
                      problem='{"type": "sphere", "dimensions": 1}')
