"""First-order methods through `run`: every step rule against a NumPy transcription of
the iteration (clamping at the bounds, the momentum correction, halving after a NaN),
the sense of the objective, finite differences, and the refusals."""

import json

import numpy as np
import pytest

import quorlane

LOW, HIGH = np.array([-2.0, -2.0]), np.array([2.0, 2.0])
TARGET, SCALE = np.array([3.0, -3.0]), np.array([1.0, 2.5])


def config(algorithm, bounds=((-2.0, 2.0), (-2.0, 2.0)), stop=None, objectives=("minimize",)):
    return json.dumps({"genome": {"type": "real", "bounds": [list(b) for b in bounds]},
                       "algorithm": {"type": "first_order", **algorithm},
                       "objectives": list(objectives), "stop": stop or {"generations": 40}})


def value(x):
    """A bowl whose minimum lies outside the box, and NaN below x1 = -1.2."""
    x = np.asarray(x, dtype=float)
    if x[1] < -1.2:
        return float("nan")
    return float(np.sum(SCALE * (x - TARGET) ** 2))


def gradient(x):
    return 2.0 * SCALE * (np.asarray(x, dtype=float) - TARGET)


def clamp(u):
    return np.where(u > HIGH, HIGH, np.where((u < LOW) | np.isnan(u), LOW, u))


def transcription(step, x0, generations, c=1.0):
    """The asked points of a run with supplied gradients and zero tolerances."""
    kind, a = step["type"], step["learning_rate"]
    mu = step.get("momentum", 0.0)
    b1, b2, eps = step.get("beta1", 0.9), step.get("beta2", 0.999), step.get("epsilon", 1e-8)
    lam = step.get("weight_decay", 0.0)
    point = np.array(x0, dtype=float)
    v, w = np.zeros(2), np.zeros(2)
    p1 = p2 = 1.0
    accepted, accepted_valid, step_pending, g = None, False, False, None
    asked = []
    for n in range(generations + 1):
        if n == 0:
            y = point.copy()
        elif step_pending:
            x = point
            if kind == "gradient":
                new = clamp(x - c * g * (1.0 * a))
            elif kind in ("momentum", "nesterov"):
                v = mu * v - c * g * (1.0 * a)
                u = x + v
                new = clamp(u)
                moved = (new != u) | np.isnan(u)
                v = np.where(moved, new - x, v)
            else:
                p1, p2 = p1 * b1, p2 * b2
                G = c * g
                v = b1 * v + (1.0 - b1) * G
                w = b2 * w + (1.0 - b2) * (G * G)
                s = (v / (1.0 - p1)) * a / (np.sqrt(w / (1.0 - p2)) + eps)
                if kind == "adamw" and lam != 0.0:
                    s = lam * x + s
                new = clamp(x - s * 1.0)
            y = clamp(new + mu * v) if kind == "nesterov" else new
            point = new
        elif accepted_valid:
            y = clamp((asked[-1] - accepted) * 0.5 + accepted)
            point = y
            if kind in ("momentum", "nesterov"):
                v = v * 0.5
        else:
            y = point.copy()
        asked.append(y)
        g = c * gradient(y)  # the told gradient, in the objective's own sense
        valid = not np.isnan(value(y)) and np.all(np.isfinite(g))
        if valid or not accepted_valid:
            accepted_valid = step_pending = valid
            if valid:
                accepted = y
        else:
            step_pending = False
    return np.array(asked)


STEPS = [
    {"type": "gradient", "learning_rate": 0.1},
    {"type": "momentum", "learning_rate": 0.05, "momentum": 0.8},
    {"type": "nesterov", "learning_rate": 0.05, "momentum": 0.8},
    {"type": "adam", "learning_rate": 0.3},
    {"type": "adamw", "learning_rate": 0.3, "weight_decay": 0.1, "beta1": 0.8},
]


@pytest.mark.parametrize("step", STEPS, ids=[s["type"] for s in STEPS])
@pytest.mark.parametrize("sense", ["minimize", "maximize"])
def test_each_step_rule_matches_the_transcription(step, sense):
    sign = 1.0 if sense == "minimize" else -1.0
    asked = []

    def logged(x):
        asked.append(np.array(x))
        return sign * value(x)

    algorithm = {"step": step, "gradients": "supplied", "initial_genome": [1.8, 0.5], "seed": 1,
                 "gradient_tolerance": 0.0, "step_tolerance": 0.0}
    result = quorlane.run(config(algorithm, objectives=[sense]), logged, gradient=lambda x: sign * gradient(x))
    assert result["stop_reason"] == "generations"
    expected = transcription(step, [1.8, 0.5], 40)
    assert np.array_equal(np.array(asked), expected)
    # The walk reaches the bound of gene 0 and meets the NaN region of gene 1.
    assert np.any(expected[:, 0] == 2.0)
    assert any(np.isnan(value(x)) for x in expected)


def test_x_squared_asks_halving_points():
    asked = []

    def logged(x):
        asked.append(float(x[0]))
        return float(x[0] ** 2)

    algorithm = {"step": {"type": "gradient", "learning_rate": 0.25}, "initial_genome": [1.0]}
    result = quorlane.run(config(algorithm, bounds=[(-2.0, 2.0)], stop={"generations": 2}), logged,
                           gradient=lambda x: 2.0 * np.asarray(x))
    assert asked == [1.0, 0.5, 0.25]
    assert result["best_fitness"] == 0.0625


def test_central_differences_ask_five_points_over_two_free_genes():
    calls = []
    bounds = [(-2.0, 2.0), (0.5, 0.5), (-2.0, 2.0)]
    algorithm = {"step": {"type": "adam", "learning_rate": 0.1}, "gradients": "central", "seed": 3}
    result = quorlane.run(config(algorithm, bounds, {"generations": 6}),
                           lambda x: calls.append(1) or float(x[0] ** 2 + x[2] ** 2 + x[1]))
    assert result["evaluations"] == len(calls) == 5 * 7
    problem = json.dumps({"type": "sphere", "dimensions": 3})
    solved = quorlane.run(config({**algorithm, "step": {"type": "adam", "learning_rate": 0.05}},
                                  bounds, {"generations": 3000}), None, problem=problem)
    assert solved["stop_reason"] == "converged"
    assert np.allclose(solved["best_genome"], [0.0, 0.5, 0.0], atol=1e-4)


def test_a_run_that_never_sees_a_number_stalls():
    result = quorlane.run(config({"step": {"type": "adam"}, "initial_genome": [0.0, 0.0]}),
                           lambda x: float("nan"), gradient=lambda x: np.zeros(2))
    assert result["stop_reason"] == "stalled"
    assert result["evaluations"] == 1


def test_same_seed_same_run():
    text = config({"step": {"type": "nesterov", "learning_rate": 0.01, "momentum": 0.9}, "seed": 12,
                   "gradients": "forward", "restarts": 2}, stop={"generations": 300})
    first = quorlane.run(text, value)
    second = quorlane.run(text, value)
    for key in ("best_genome", "best_fitness", "generations", "evaluations", "stop_reason"):
        assert np.array_equal(first[key], second[key]), key


SUPPLIED_NO_GRADIENT = ("invalid setting `gradients`: `Gradients::Supplied`, but the fitness function provides no "
                        "gradient: supply it (`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), "
                        "or use `Gradients::Auto` or finite differences")
ADAM = {"type": "adam"}


@pytest.mark.parametrize("algorithm, kwargs, message", [
    ({"step": ADAM}, {"genome": {"type": "permutation", "length": 3}}, "FirstOrder needs a Real genome"),
    ({"step": {"type": "gradient", "learning_rate": -1.0}, "difference_step": 0.1},
     {"objectives": ["minimize", "minimize"]},
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({"step": {"type": "gradient", "learning_rate": -1.0}, "difference_step": 0.1}, {},
     "difference_step needs gradients=\"forward\" or \"central\""),
    ({"step": ADAM, "gradients": "supplied", "difference_step": 0.1}, {},
     "difference_step needs gradients=\"forward\" or \"central\""),
    ({"step": {"type": "gradient", "learning_rate": 0.0}}, {},
     "invalid setting `step`: the learning rate must be greater than 0 and finite, got 0"),
    ({"step": {"type": "nesterov", "learning_rate": 0.1, "momentum": 1.0}}, {},
     "invalid setting `step`: momentum must be in 0..1, got 1"),
    ({"step": {"type": "adam", "beta1": 1.0}}, {}, "invalid setting `step`: beta1 must be in 0..1, got 1"),
    ({"step": {"type": "adam", "epsilon": 0.0}}, {},
     "invalid setting `step`: epsilon must be greater than 0 and finite, got 0"),
    ({"step": ADAM, "gradients": "forward", "difference_step": 0.0}, {},
     "invalid setting `gradients`: a finite-difference step must be finite and above 0, got 0"),
    ({"step": ADAM, "restarts": 0}, {}, "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)"),
    ({"step": ADAM, "step_tolerance": -1.0}, {},
     "invalid setting `step_tolerance`: must be 0 or more and finite, got -1"),
    ({"step": ADAM, "initial_genome": [0.0]}, {}, "invalid setting `initial_genome`: expected 2 genes, got 1"),
    ({"step": ADAM, "gradients": "supplied"}, {}, SUPPLIED_NO_GRADIENT),
])
def test_refusals(algorithm, kwargs, message):
    if "genome" in kwargs:
        text = json.dumps({"genome": kwargs["genome"], "algorithm": {"type": "first_order", **algorithm},
                           "objectives": ["minimize"], "stop": {"generations": 5}})
    else:
        text = config(algorithm, stop={"generations": 5}, **kwargs)
    with pytest.raises(ValueError) as caught:
        quorlane.run(text, lambda x: 0.0)
    assert str(caught.value) == message
