"""Nelder-Mead through `run`: step by step against SciPy's implementation started from
the same simplex, convergence, restarts, determinism and the refusals."""

import json

import numpy as np
import pytest
from scipy.optimize import minimize

import quorlane
from run_support import rosenbrock


def config(algorithm=None, bounds=((-5.0, 5.0), (-5.0, 5.0)), stop=None, objectives=("minimize",)):
    return json.dumps({"genome": {"type": "real", "bounds": [list(b) for b in bounds]},
                       "algorithm": {"type": "nelder_mead", **(algorithm or {})},
                       "objectives": list(objectives), "stop": stop or {"generations": 5000}})


def himmelblau(x):
    return float((x[0] ** 2 + x[1] - 11.0) ** 2 + (x[0] + x[1] ** 2 - 7.0) ** 2)


def first_simplex(x0, step, bounds):
    """Vertex k + 1 moves free gene k up by the step, else down, else to the farther bound."""
    rows = [list(x0)]
    for k, (low, high) in enumerate(bounds):
        v = list(x0)
        if x0[k] + step <= high:
            v[k] = x0[k] + step
        elif x0[k] - step >= low:
            v[k] = x0[k] - step
        else:
            v[k] = high if x0[k] - low <= high - x0[k] else low
        rows.append(v)
    return np.array(rows)


CASES = [
    ("rosenbrock 2", rosenbrock, [-1.2, 1.0], 0.5),
    ("rosenbrock 5", rosenbrock, [-1.2, 1.0, -0.5, 0.8, 1.3], 0.25),
    ("himmelblau", himmelblau, [0.3, -0.7], 0.5),
]


@pytest.mark.parametrize("adaptive", [True, False])
@pytest.mark.parametrize("name, f, x0, step", CASES, ids=[c[0] for c in CASES])
def test_steps_match_scipy(name, f, x0, step, adaptive):
    bounds = [(-50.0, 50.0)] * len(x0)  # wide enough never to bind
    calls, marks, scipy_best = [], [], []

    def counted(x):
        calls.append(f(x))
        return calls[-1]

    def callback(intermediate_result):
        marks.append(len(calls))
        scipy_best.append(intermediate_result.fun)

    minimize(counted, x0, method="Nelder-Mead", bounds=bounds, callback=callback,
             options={"initial_simplex": first_simplex(x0, step, bounds), "adaptive": adaptive,
                      "xatol": 0.0, "fatol": 0.0, "maxiter": 60})
    assert len(marks) >= 50
    marks, scipy_best = marks[:50], scipy_best[:50]

    ours = []

    def logged(x):
        ours.append(f(x))
        return ours[-1]

    algorithm = {"initial_genome": x0, "initial_step_absolute": step, "seed": 1,
                 "coefficients": "adaptive" if adaptive else "standard"}
    result = quorlane.run(config(algorithm, bounds, {"evaluations": marks[-1]}), logged)
    assert len(ours) >= marks[-1]
    for i, (mark, expected) in enumerate(zip(marks, scipy_best)):
        got = min(ours[:mark])
        assert abs(got - expected) <= 1e-12 * max(1.0, abs(expected)), (i, got, expected)
    assert result["best_fitness"] <= scipy_best[-1] * (1 + 1e-12) + 1e-12


@pytest.mark.parametrize("speculative", [False, True])
def test_converges_on_a_built_in_problem(speculative):
    problem = json.dumps({"type": "rosenbrock", "dimensions": 3})
    algorithm = {"seed": 4, "tolerance": 1e-10, "speculative": speculative}
    result = quorlane.run(config(algorithm, [(-2.0, 2.0)] * 3), None, problem=problem)
    assert result["stop_reason"] == "converged"
    assert np.allclose(result["best_genome"], [1.0, 1.0, 1.0], atol=1e-6)
    again = quorlane.run(config(algorithm, [(-2.0, 2.0)] * 3), None, problem=problem)
    assert again["best_genome"].tolist() == result["best_genome"].tolist()
    assert again["evaluations"] == result["evaluations"]


def test_restarts_run_on_after_convergence():
    problem = json.dumps({"type": "sphere", "dimensions": 2})
    once = quorlane.run(config({"seed": 3, "tolerance": 1e-6}), None, problem=problem)
    thrice = quorlane.run(config({"seed": 3, "tolerance": 1e-6, "restarts": 2}), None, problem=problem)
    assert once["stop_reason"] == thrice["stop_reason"] == "converged"
    assert thrice["evaluations"] > 2 * once["evaluations"]
    assert thrice["best_fitness"] <= once["best_fitness"]


def test_maximising_mirrors_minimising():
    start = {"initial_genome": [0.3, -0.7], "seed": 2}
    low = quorlane.run(config(start), himmelblau)
    high = quorlane.run(config(start, objectives=["maximize"]), lambda x: -himmelblau(x))
    assert low["best_genome"].tolist() == high["best_genome"].tolist()
    assert low["best_fitness"] == -high["best_fitness"]
    assert low["evaluations"] == high["evaluations"]


@pytest.mark.parametrize("algorithm, kwargs, message", [
    ({}, {"genome": {"type": "integer", "bounds": [[0, 3]]}}, "NelderMead needs a Real genome"),
    ({"restarts": 0}, {"objectives": ["minimize", "maximize"]},
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({}, {"bounds": [(1.0, 1.0)]}, "invalid setting `Real.bounds`: Nelder-Mead needs a gene with more than one value"),
    ({"coefficients": {"reflection": 1.0, "expansion": 2.0, "contraction": 1.0, "shrink": 0.5}}, {},
     "invalid setting `coefficients`: need reflection > 0, finite expansion > 1 and > reflection, and contraction "
     "and shrink between 0 and 1 (exclusive); got 1, 2, 1 and 0.5"),
    ({"restarts": 0}, {}, "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)"),
    ({"initial_step": -0.5}, {}, "invalid setting `initial_step`: must be greater than 0 and at most 1, got -0.5"),
    ({"initial_step": 7, "initial_step_absolute": 0}, {},
     "invalid setting `initial_step_absolute`: must be positive and finite, got 0"),
    ({"tolerance": 1}, {}, "invalid setting `tolerance`: must be greater than 0 and smaller than 1, got 1"),
    ({"initial_genome": [1.0, 2.0, 3.0]}, {}, "invalid setting `initial_genome`: expected 2 genes, got 3"),
])
def test_refusals(algorithm, kwargs, message):
    if "genome" in kwargs:
        text = json.dumps({"genome": kwargs["genome"], "algorithm": {"type": "nelder_mead", **algorithm},
                           "objectives": ["minimize"], "stop": {"generations": 5}})
    else:
        text = config(algorithm, stop={"generations": 5}, **kwargs)
    with pytest.raises(ValueError) as caught:
        quorlane.run(text, lambda x: 0.0)
    assert str(caught.value) == message


def test_a_simplex_too_large_for_the_machine_raises_memory_error():
    # 40000 free genes: 40001 vertices of 40000 genes, above 2^30 values.
    with pytest.raises(MemoryError):
        quorlane.run(config(bounds=[(0.0, 1.0)] * 40000, stop={"generations": 1}), lambda x: 0.0)
