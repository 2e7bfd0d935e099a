"""Bayesian optimisation under `control`: its settings, when a change acts, the
re-evaluation of every evaluated point, and the surrogate, acquisition and feasibility
read-outs at the user's points."""

import json
import subprocess
import sys

import numpy as np
import pytest
from scipy.special import log_ndtr

import quorlane
from control_support import get as read, outcome, put

BO = {"type": "bo", "seed": 11, "initial_points": 4, "raw_samples": 64, "acquisition_starts": 2,
      "hyperparameter_starts": 2}
REAL = {"type": "real", "bounds": [[-2.0, 3.0], [-1.0, 4.0]]}
INTEGER = {"type": "integer", "bounds": [[0, 10], [0, 10]]}
PI = '{"type":"probability_of_improvement","xi":0.0}'
NO_MODEL = "no model yet: the first point after the initial design has its model"


def config(generations, genome=REAL, **algorithm):
    return json.dumps({"genome": genome, "algorithm": dict(BO, **algorithm), "objectives": ["minimize"],
                       "stop": {"generations": generations}})


def bowl(x):
    x = np.asarray(x, dtype=float)
    return float((x[0] - 0.7) ** 2 + 2.0 * (x[1] - 1.3) ** 2 + np.sin(3.0 * x[0]))


def unreadable(name):
    """A parse failure of the setting: the JSON reader's own words follow the prefix."""
    return lambda seen: seen[0] == "ValueError" and seen[1].startswith(f"invalid setting `{name}`: ")


def at_first_call(steps, generations=1, genome=REAL, fitness=bowl, **run):
    seen = []

    def control(running, *args):
        if not seen:
            seen.extend(outcome(lambda: step(running)) for step, _ in steps)

    quorlane.run(config(generations, genome), fitness, control=control, **run)
    for (step, expected), got in zip(steps, seen, strict=True):
        assert expected(got) if callable(expected) else got == expected


def refused(text):
    return ("ValueError", text)


def no_setting(name):
    return refused(f"the algorithm has no setting `{name}` to control")


# ---- settings --------------------------------------------------------------------------------

SETTINGS = [
    (read("batch"), "1"),
    (put("batch", "16777216"), None),
    (read("batch"), "16777216"),
    (put("batch", "16777217"), refused("invalid setting `batch`: must be at most 16777216 (2^24), got 16777217")),
    (put("batch", "0"), refused("invalid setting `batch`: must be at least 1, got 0")),
    (put("batch", "-1"), unreadable("batch")),
    (put("batch", "2.5"), unreadable("batch")),
    (read("batch"), "16777216"),
    (put("batch", " 2 "), None),
    (read("batch"), "2"),
    (read("acquisition"), '{"type":"log_expected_improvement"}'),
    (put("acquisition", '{"type": "probability_of_improvement", "xi": -0.0}'), None),
    (read("acquisition"), '{"type":"probability_of_improvement","xi":-0.0}'),
    (put("acquisition", '{"type": "probability_of_improvement", "xi": -1}'),
     refused("invalid setting `acquisition`: xi must be finite and at least 0, got -1")),
    (read("acquisition"), '{"type":"probability_of_improvement","xi":-0.0}'),
    (put("acquisition", '{"type": "thompson"}'), unreadable("acquisition")),
    (put("acquisition", '{"type": "probability_of_improvement"}'), unreadable("acquisition")),
    (put("acquisition", '{"type": "upper_confidence_bound", "beta": 2}'), None),
    (read("acquisition"), '{"beta":2.0,"type":"upper_confidence_bound"}'),
    (put("acquisition", '{"type": "expected_improvement", "xi": 1}'),
     refused("invalid setting `acquisition`: unknown field `xi`, there are no fields")),
    (put("acquisition", '{"type": "log_expected_improvement", "beta": 0}'),
     refused("invalid setting `acquisition`: unknown field `beta`, there are no fields")),
    (read("acquisition"), '{"beta":2.0,"type":"upper_confidence_bound"}'),
    (put("acquisition", '{"type": "expected_improvement"}'), None),
    (read("acquisition"), '{"type":"expected_improvement"}'),
    (read("fantasy"), '"believer"'),
    (put("fantasy", '"liar-mean"'), None),
    (read("fantasy"), '"liar-mean"'),
    (put("fantasy", "liar-mean"), unreadable("fantasy")),
    (put("fantasy", '"liar-median"'), unreadable("fantasy")),
    (read("fantasy"), '"liar-mean"'),
    (read("constraints"), "0"),
    (put("constraints", "1"), no_setting("constraints")),
    (read("initial_points"), "4"),
    (put("initial_points", "5"), no_setting("initial_points")),
    (read("xi"), no_setting("xi")),
    (put("Batch", "1"), no_setting("Batch")),
    (lambda r: r.reevaluate(), None),
]


@pytest.mark.parametrize("genome", [REAL, INTEGER], ids=["real", "integer"])
def test_settings_read_change_and_refuse(genome):
    at_first_call(SETTINGS, genome=genome)


def two_constraints(x):
    return bowl(x), np.array([x[0] - 2.0, x[1] - 3.0])


def test_the_upper_confidence_bound_is_refused_with_constraints():
    at_first_call([
        (read("constraints"), "2"),
        (put("acquisition", '{"type": "upper_confidence_bound", "beta": 1.5}'),
         refused("invalid setting `acquisition`: the fitness function gives 2 constraints, and Bayesian optimization "
                 "with constraints weighs the expected improvement (or its logarithm, or the probability of "
                 "improvement) by the probability of feasibility: the upper confidence bound can't be weighed so")),
        (read("acquisition"), '{"type":"log_expected_improvement"}'),
        (put("acquisition", PI), None),
    ], fitness=two_constraints, constraints=2)


# ---- when a change acts ----------------------------------------------------------------------

def evaluated_points(generations, genome=REAL, change_at=None, change=None):
    points, counts = [], []

    def fitness(x):
        points.append(tuple(np.asarray(x).tolist()))
        return bowl(x)

    def control(running, generation, evaluations, *args):
        counts.append((generation, evaluations))
        if generation == change_at:
            change(running)

    quorlane.run(config(generations, genome), fitness, control=control)
    return points, counts


def test_a_larger_batch_asks_more_points_from_the_next_generation():
    _, counts = evaluated_points(5, change_at=2, change=lambda r: r.set("batch", "3"))
    assert counts == [(0, 4), (1, 5), (2, 6), (3, 9), (4, 12), (5, 15)]


@pytest.mark.parametrize("genome", [REAL, INTEGER], ids=["real", "integer"])
def test_a_new_acquisition_changes_the_next_step_only(genome):
    plain, _ = evaluated_points(4, genome)
    changed, _ = evaluated_points(
        4, genome, change_at=2, change=lambda r: r.set("acquisition", '{"type":"upper_confidence_bound","beta":30}'))
    assert changed[:6] == plain[:6]
    assert changed[6] != plain[6]


# ---- re-evaluation ---------------------------------------------------------------------------

def test_a_reevaluation_asks_every_evaluated_point_and_counts_no_generation():
    points, counts = [], []

    def fitness(x):
        points.append(tuple(np.asarray(x).tolist()))
        return bowl(x)

    def control(running, generation, evaluations, *args):
        counts.append((generation, evaluations))
        if generation == 2 and evaluations == 6:
            running.reevaluate()
            running.reevaluate()  # a second request asks nothing more

    result = quorlane.run(config(4), fitness, control=control)
    assert points[6:12] == points[:6]  # in the order they were told
    assert len(set(points[:6])) == 6 and len(points) == 14
    assert result["generations"] == 4 and result["evaluations"] == 14
    # the re-evaluation's step (6 more evaluations) adds no generation and calls no control
    assert counts == [(0, 4), (1, 5), (2, 6), (3, 13), (4, 14)]


# ---- the surrogate and its read-outs ---------------------------------------------------------

def away_from(points, lower, upper, count, rng):
    """Random points of the box, each at least a tenth of the box's width from every point."""
    points = np.asarray(points)
    chosen = []
    while len(chosen) < count:
        p = rng.uniform(lower, upper)
        if np.min(np.max(np.abs(points - p) / (upper - lower), axis=1)) > 0.1:
            chosen.append(p)
    return np.array(chosen)


def test_the_model_and_the_acquisition_at_the_users_points():
    told, seen = [], {}
    lower, upper = np.array([-2.0, -1.0]), np.array([3.0, 4.0])
    probe = np.array([[0.1, 0.2], [2.5, -0.5]])

    def fitness(x):
        told.append((np.array(x, dtype=float), bowl(x)))
        return told[-1][1]

    def control(running, generation, *args):
        if generation == 0:
            seen["design"] = (running.model(), outcome(lambda: running.acquisition(probe[:1])),
                              outcome(lambda: running.feasibility(probe[:1])),
                              running.acquisition(np.zeros((0, 2))), running.feasibility(np.zeros((0, 2))),
                              outcome(lambda: running.acquisition(np.zeros((0, 3)))),
                              outcome(lambda: running.feasibility(np.ones((2, 1)))))
        if generation == 3:
            running.set("acquisition", PI)
            model = running.model()
            # the model of the last ask knows every point but the one that ask chose
            points = np.array([p for p, _ in told[:-1]])
            values = np.array([v for _, v in told[:-1]])
            away = away_from(points, lower, upper, 20, np.random.default_rng(5))
            seen["model"] = (model, running.model(), points, values, away, running.acquisition(away),
                             running.feasibility(away), model.predict(probe))
            # a strided view reads the same points
            wide = np.zeros((20, 4))
            wide[:, ::2] = away
            seen["strided"] = running.acquisition(wide[:, ::2])

    quorlane.run(config(6), fitness, control=control)
    model, empty, unknown, acquired, feasible, shape, shape_feasible = seen["design"]
    assert model is None
    assert empty == ("ValueError", NO_MODEL) and unknown == ("ValueError", NO_MODEL)
    assert acquired.shape == (0,) and acquired.dtype == np.float64 and feasible.shape == (0,)
    assert shape == ("ValueError", "points is a point per row, a value per gene of the genome's 2, not of shape (0, 3)")
    assert shape_feasible == (
        "ValueError", "points is a point per row, a value per gene of the genome's 2, not of shape (2, 1)")

    model, again, points, values, away, acquisition, feasibility, early = seen["model"]
    assert type(model).__name__ == "GaussianProcess" and again is not model
    mean, variance = model.predict(points)
    np.testing.assert_allclose(mean, values, rtol=0, atol=1e-6 * np.ptp(values))
    assert np.all(variance < 1e-6 * np.var(values))
    mean, variance = model.predict(away)
    expected = log_ndtr((values.min() - mean) / np.sqrt(variance))
    np.testing.assert_allclose(acquisition, expected, rtol=0, atol=1e-9)
    np.testing.assert_array_equal(seen["strided"], acquisition)
    assert feasibility.tolist() == [1.0] * 20
    # the copy stays as it was handed out while the run goes on
    assert [a.tolist() for a in model.predict(probe)] == [a.tolist() for a in early]


def test_no_model_after_a_random_batch():
    seen = []

    def control(running, generation, *args):
        seen.append((generation, running.model(), outcome(lambda: running.acquisition(np.zeros((1, 2))))))

    # Without one usable value no model can be built: every step proposes random points.
    quorlane.run(config(3), lambda x: float("inf"), control=control)
    assert [(g, m) for g, m, _ in seen] == [(g, None) for g in range(4)]
    assert all(a == ("ValueError", NO_MODEL) for _, _, a in seen)


def test_integer_points_that_round_to_one_genome_score_the_same():
    seen = []

    def control(running, generation, *args):
        if generation == 2:
            seen.append(running.acquisition(np.array([[3.2, 4.4], [2.8, 3.6], [3.0, 4.0], [7.0, 1.0]])))
            seen.append(running.feasibility(np.array([[3.2, 4.4], [7.0, 1.0]])))

    quorlane.run(config(3, INTEGER), bowl, control=control)
    acquisition, feasibility = seen
    assert acquisition[0] == acquisition[1] == acquisition[2] != acquisition[3]
    assert feasibility.tolist() == [1.0, 1.0]


# ---- determinism -----------------------------------------------------------------------------

DETERMINISM = r'''
import numpy as np
import quorlane
def bowl(x):
    return float((x[0] - 0.7) ** 2 + 2.0 * (x[1] - 1.3) ** 2 + np.sin(3.0 * x[0]))
seen = []
def control(running, generation, *args):
    if generation == 2:
        running.set("batch", "2")
        running.set("fantasy", '"liar-max"')
        running.set("acquisition", '{"type":"probability_of_improvement","xi":0.01}')
    if generation >= 2:
        seen.append(running.acquisition(np.array([[0.5, 0.5], [1.0, 2.0]])).tolist())
    if generation == 3:
        running.reevaluate()
result = quorlane.run(CONFIG, bowl, control=control)
result.pop("seconds")
print(repr(({k: (v.tolist() if hasattr(v, "tolist") else v) for k, v in result.items()}, seen)))
'''


@pytest.mark.parametrize("genome", [REAL, INTEGER], ids=["real", "integer"])
def test_a_controlled_run_is_the_same_every_time_and_in_two_processes(genome):
    code = DETERMINISM.replace("CONFIG", repr(config(5, genome)))
    outputs = [subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
               for _ in range(2)]
    here = {}
    exec(compile(code.replace("print(", "out = ("), "<run>", "exec"), here)
    assert outputs[0] == outputs[1] == here["out"] + "\n"
