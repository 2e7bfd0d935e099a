"""Staged continuation runs through `run`: the order of the stage callbacks, the stage
records under "stages", what a stage carries over with each `keep`, a penalty schedule
that walks L-BFGS-B to a constrained optimum, MMA staged, the callbacks' exceptions and
the refusals."""

import json

import numpy as np
import pytest

import quorlane

STAGE_KEYS = ["index", "generations", "evaluations", "best_fitness", "end"]


def config(inner, stages=None, generations=None, keep=None, bounds=((-10.0, 10.0),), stop=None, genome="real",
           extra=None):
    algorithm = {"type": "continuation", "algorithm": inner}
    if stages is not None:
        algorithm["stages"] = stages
    if generations is not None:
        algorithm["generations"] = generations
    if keep is not None:
        algorithm["keep"] = keep
    algorithm.update(extra or {})
    return json.dumps({"genome": {"type": genome, "bounds": [list(b) for b in bounds]}, "algorithm": algorithm,
                       "objectives": ["minimize"], "stop": stop or {"generations": 1000}})


def first_order(step, x0, **more):
    return {"type": "first_order", "step": step, "initial_genome": list(x0), **more}


class Log:
    """Records the stage callbacks and the evaluated points in the order they happen."""

    def __init__(self):
        self.events, self.points = [], []

    def on_stage(self, index):
        self.events.append(("stage", index))

    def on_stage_finished(self, record, point):
        self.events.append(("finished", record, point))


def test_three_budgeted_stages_call_back_in_order_and_list_their_records():
    log = Log()

    def value(x):
        log.events.append(("evaluate", float(x[0])))
        return float((x[0] - 3.0) ** 2)

    inner = first_order({"type": "gradient", "learning_rate": 0.01}, [-4.0], gradient_tolerance=0.0,
                        step_tolerance=0.0)
    result = quorlane.run(config(inner, stages=3, generations=4), value, gradient=lambda x: 2.0 * (x - 3.0),
                           on_stage=log.on_stage, on_stage_finished=log.on_stage_finished)

    assert result["stop_reason"] == "converged"
    assert result["generations"] == 12 and result["evaluations"] == 15
    kinds = [e[0] if e[0] == "evaluate" else (e[0], e[1] if e[0] == "stage" else e[1]["index"]) for e in log.events]
    stage_part = [k for k in kinds if k != "evaluate"]
    assert stage_part == [("stage", 0), ("finished", 0), ("stage", 1), ("finished", 1), ("stage", 2), ("finished", 2)]
    # on_stage 0 comes before any evaluation; five evaluations per stage (its first is
    # the point of the previous stage again, then one per generation).
    assert kinds[0] == ("stage", 0) and kinds[1] == "evaluate"
    finished = [e for e in log.events if e[0] == "finished"]
    for i, (_, record, point) in enumerate(finished):
        assert list(record) == STAGE_KEYS
        assert record == {"index": i, "generations": 4, "evaluations": 5,
                          "best_fitness": record["best_fitness"], "end": "generations"}
        assert isinstance(point, np.ndarray) and point.dtype == np.float64 and point.shape == (1,)
        last = [e for e in log.events[:log.events.index(finished[i])] if e[0] == "evaluate"][-1]
        assert point[0] == last[1]
        assert record["best_fitness"] == (last[1] - 3.0) ** 2
    evaluated = [e[1] for e in log.events if e[0] == "evaluate"]
    assert evaluated[5] == evaluated[4] and evaluated[10] == evaluated[9]
    assert result["stages"] == [e[1] for e in finished]
    assert list(result)[-1] == "stages"


def test_one_stage_without_budget_ends_when_its_method_converges():
    log = Log()
    inner = {"type": "lbfgsb", "gradients": "supplied", "initial_genome": [3.0, -2.0]}
    result = quorlane.run(config(inner, stages=1, bounds=[(-5.0, 5.0)] * 2), lambda x: float(x @ x),
                           gradient=lambda x: 2.0 * x, on_stage=log.on_stage,
                           on_stage_finished=log.on_stage_finished)
    assert result["stop_reason"] == "converged"
    assert [e[0] for e in log.events] == ["stage", "finished"] and log.events[0][1] == 0
    (stage,) = result["stages"]
    assert stage["end"] == "finished" and stage["index"] == 0
    assert stage["generations"] == result["generations"] and stage["evaluations"] == result["evaluations"]
    assert stage["best_fitness"] == result["best_fitness"] < 1e-20


@pytest.mark.parametrize("rate, end", [(0.5, "finished"), (0.25, "generations")])
def test_a_stage_that_converges_as_its_budget_runs_out_is_finished(rate, end):
    # x - 0.5 * 2x lands on the minimum in one step, whose zero gradient converges in
    # the generation that uses the budget of 1; a quarter step does not.
    inner = first_order({"type": "gradient", "learning_rate": rate}, [1.0])
    result = quorlane.run(config(inner, stages=1, generations=1), lambda x: float(x[0] ** 2),
                           gradient=lambda x: 2.0 * x, on_stage=lambda i: None)
    assert [s["end"] for s in result["stages"]] == [end]
    assert result["stages"][0]["generations"] == 1 and result["stop_reason"] == "converged"


def adam_walk(x0, targets, budget, lr, keep):
    """The asked points of Adam over the stages, one target per stage; the first point
    of every later stage is the previous one evaluated again."""
    b1, b2, eps = 0.9, 0.999, 1e-8
    x = x0
    m = v = 0.0
    p1 = p2 = 1.0
    asked = [x]
    for stage, t in enumerate(targets):
        if stage > 0:
            asked.append(x)
            if keep == "point":
                m = v = 0.0
                p1 = p2 = 1.0
        for _ in range(budget):
            g = 2.0 * (x - t)
            p1, p2 = p1 * b1, p2 * b2
            m = b1 * m + (1.0 - b1) * g
            v = b2 * v + (1.0 - b2) * (g * g)
            s = (m / (1.0 - p1)) * lr / (np.sqrt(v / (1.0 - p2)) + eps)
            x = x - s
            asked.append(x)
    return asked


@pytest.mark.parametrize("keep", ["state", "point"])
def test_keep_state_carries_adams_moments_and_point_restarts_its_bias_correction(keep):
    targets = [-5.0, 5.0]
    target = {"t": None}
    asked = []

    def value(x):
        asked.append(float(x[0]))
        return float((x[0] - target["t"]) ** 2)

    def on_stage(index):
        target["t"] = targets[index]

    inner = first_order({"type": "adam", "learning_rate": 0.1}, [1.0], gradient_tolerance=0.0, step_tolerance=0.0)
    result = quorlane.run(config(inner, stages=2, generations=3, keep=keep), value,
                           gradient=lambda x: 2.0 * (x - target["t"]), on_stage=on_stage)
    assert result["stop_reason"] == "converged"
    assert asked == adam_walk(1.0, targets, 3, 0.1, keep)
    # The first step of the second stage turns towards its new target: a step of the
    # whole learning rate after a restarted bias correction, a smaller one while the
    # moments still point the old way.
    first = asked[5] - asked[4]
    if keep == "point":
        assert first == pytest.approx(0.1, rel=1e-8)
    else:
        assert first < 0.05


def test_a_penalty_raised_in_on_stage_brings_lbfgsb_to_the_constrained_optimum():
    # min (x0 - 2)^2 + (x1 - 1)^2 subject to x0 + x1 <= 1, the constraint as the penalty
    # mu * max(0, x0 + x1 - 1)^2 with mu = 10^stage. The penalised optimum is
    # (2 - d, 1 - d) with d = 2 mu / (1 + 2 mu); the constrained one is (1, 0).
    weight = {"mu": None}
    reached = []

    def value(x):
        excess = max(0.0, x[0] + x[1] - 1.0)
        return float((x[0] - 2.0) ** 2 + (x[1] - 1.0) ** 2 + weight["mu"] * excess ** 2)

    def gradient(x):
        excess = max(0.0, x[0] + x[1] - 1.0)
        return np.array([2.0 * (x[0] - 2.0), 2.0 * (x[1] - 1.0)]) + 2.0 * weight["mu"] * excess

    def on_stage(index):
        weight["mu"] = 10.0 ** index

    inner = {"type": "lbfgsb", "gradients": "supplied", "initial_genome": [0.0, 0.0], "gradient_tolerance": 1e-10,
             "function_tolerance": 0.0}
    result = quorlane.run(config(inner, stages=6, bounds=[(-5.0, 5.0)] * 2), value, gradient=gradient,
                           on_stage=on_stage, on_stage_finished=lambda record, point: reached.append(point))
    assert result["stop_reason"] == "converged"
    assert [s["end"] for s in result["stages"]] == ["finished"] * 6
    for stage, point in enumerate(reached):
        mu = 10.0 ** stage
        d = 2.0 * mu / (1.0 + 2.0 * mu)
        np.testing.assert_allclose(point, [2.0 - d, 1.0 - d], atol=1e-7)
    np.testing.assert_allclose(result["best_genome"], [1.0, 0.0], atol=1e-4)
    assert result["best_genome"].sum() - 1.0 < 1e-4


CENTRES = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])


def toy(x):
    g = ((x - CENTRES) ** 2).sum(axis=1) - 9.0
    return float(x @ x), 2.0 * x, g, 2.0 * (x - CENTRES)


@pytest.mark.parametrize("keep", ["state", "point"])
def test_mma_staged_on_the_toy_problem_reaches_its_optimum(keep):
    inner = {"type": "mma", "initial_genome": [4.0, 3.0, 2.0]}
    result = quorlane.run(config(inner, stages=3, generations=6, keep=keep, bounds=[(0.0, 5.0)] * 3,
                                  stop={"generations": 500}),
                           toy, combined_gradient=True, constraints=2, on_stage=lambda i: None)
    assert result["stop_reason"] == "converged" and len(result["stages"]) == 3
    assert result["best_fitness"] == pytest.approx(8.770246, abs=1e-6) and result["violation"] <= 1e-8
    assert result["stages"][0]["end"] == "generations" and result["stages"][0]["generations"] == 6


def test_a_stage_without_a_valid_point_reports_no_best_fitness():
    inner = first_order({"type": "gradient", "learning_rate": 0.1}, [1.0])
    result = quorlane.run(config(inner, stages=1), lambda x: float("nan"), gradient=lambda x: 2.0 * x,
                           on_stage=lambda i: None)
    assert result["stages"] == [{"index": 0, "generations": 0, "evaluations": 1, "best_fitness": None,
                                 "end": "finished"}]
    assert result["best_fitness"] is None


def test_a_stop_condition_ends_the_run_between_stages():
    inner = first_order({"type": "gradient", "learning_rate": 0.001}, [1.0], gradient_tolerance=0.0)
    calls = []
    result = quorlane.run(config(inner, stages=5, generations=3, stop={"generations": 7}),
                           lambda x: float(x[0] ** 2), gradient=lambda x: 2.0 * x, on_stage=calls.append)
    assert result["stop_reason"] == "generations" and result["generations"] == 7
    assert calls == [0, 1, 2] and [s["index"] for s in result["stages"]] == [0, 1]


@pytest.mark.parametrize("inner", [
    {"type": "lbfgsb", "gradients": "central", "seed": 3},
    first_order({"type": "adam", "learning_rate": 0.2}, [1.0, -2.0, 0.5, 2.5], gradients="forward"),
], ids=["lbfgsb", "first_order"])
def test_serial_and_parallel_evaluation_give_the_same_run(inner):
    text = config(inner, stages=3, generations=5, keep="point", bounds=[(-3.0, 3.0)] * 4)
    problem = json.dumps({"type": "rosenbrock", "dimensions": 4})
    runs = []
    for parallel in (False, True):
        seen = []
        result = quorlane.run(text, None, problem=problem, parallel=parallel, on_stage=lambda i: None,
                               on_stage_finished=lambda record, point: seen.append(point.tolist()))
        del result["seconds"]
        result["best_genome"] = result["best_genome"].tolist()
        runs.append((result, seen))
    assert runs[0] == runs[1]
    assert len(runs[0][1]) == 3


class StageError(Exception):
    pass


@pytest.mark.parametrize("raise_at", [0, 1])
def test_an_on_stage_exception_is_raised_unchanged(raise_at):
    error = StageError("stop here")
    evaluations = []

    def on_stage(index):
        if index == raise_at:
            raise error

    inner = first_order({"type": "gradient", "learning_rate": 0.001}, [1.0], gradient_tolerance=0.0)
    with pytest.raises(StageError) as raised:
        quorlane.run(config(inner, stages=3, generations=2), lambda x: evaluations.append(1) or float(x[0] ** 2),
                      gradient=lambda x: 2.0 * x, on_stage=on_stage)
    assert raised.value is error
    assert len(evaluations) == (0 if raise_at == 0 else 3)


@pytest.mark.parametrize("raise_at, stages_seen", [(2, [0, 1, 2]), (0, [0])])
def test_an_on_stage_finished_exception_replaces_the_result(raise_at, stages_seen):
    error = StageError("after the stage")
    seen = []

    def on_stage_finished(record, point):
        if record["index"] == raise_at:
            raise error

    inner = first_order({"type": "gradient", "learning_rate": 0.001}, [1.0], gradient_tolerance=0.0)
    with pytest.raises(StageError) as raised:
        quorlane.run(config(inner, stages=3, generations=2), lambda x: float(x[0] ** 2),
                      gradient=lambda x: 2.0 * x, on_stage=seen.append, on_stage_finished=on_stage_finished)
    assert raised.value is error
    assert seen == stages_seen


def test_a_stage_callback_exception_wins_over_an_observer_exception():
    # Both raise in the last generation: on_stage_finished as the last stage ends, then
    # on_generation.
    def on_generation(generation, *rest):
        if generation == 2:
            raise ValueError("from on_generation")
        return True

    def on_stage_finished(record, point):
        raise StageError("from on_stage_finished")

    inner = first_order({"type": "gradient", "learning_rate": 0.001}, [1.0], gradient_tolerance=0.0)
    with pytest.raises(StageError):
        quorlane.run(config(inner, stages=1, generations=2), lambda x: float(x[0] ** 2), gradient=lambda x: 2.0 * x,
                      on_generation=on_generation, on_stage=lambda i: None, on_stage_finished=on_stage_finished)


GRADIENT = first_order({"type": "gradient", "learning_rate": 0.1}, [1.0])


@pytest.mark.parametrize("text, kwargs, message", [
    (config(GRADIENT, stages=2), {}, "a Continuation needs on_stage"),
    (config(GRADIENT, stages=0, generations=0), {}, "a Continuation needs on_stage"),
    (config(GRADIENT, stages=0, generations=0), {"on_stage": print}, "invalid setting `stages`: must be at least 1, got 0"),
    (config(GRADIENT, stages=2, generations=0), {"on_stage": print},
     "invalid setting `generations`: a stage's budget must be at least 1 generation, got 0"),
    (config({"type": "cmaes"}, stages=2), {"on_stage": print},
     "Continuation wraps a gradient method: FirstOrder, Lbfgsb or Mma"),
    (config({"type": "nelder_mead"}, stages=2), {"on_stage": print},
     "Continuation wraps a gradient method: FirstOrder, Lbfgsb or Mma"),
    (config(GRADIENT, stages=2, genome="integer", bounds=((0, 3),)), {"on_stage": print}, "Continuation needs a Real genome"),
], ids=["no on_stage", "no on_stage before stages 0", "stages 0 before generations 0", "generations 0",
        "cmaes inside", "nelder_mead inside", "integer genome"])
def test_refusals(text, kwargs, message):
    calls = []
    with pytest.raises(ValueError) as raised:
        quorlane.run(text, lambda x: calls.append(1) or 0.0, gradient=lambda x: 0.0 * x, **kwargs)
    assert str(raised.value) == message
    assert calls == []


def test_stage_callbacks_are_ignored_by_other_algorithms():
    called = []
    text = json.dumps({"genome": {"type": "real", "bounds": [[-1.0, 1.0]]}, "objectives": ["minimize"],
                       "algorithm": {"type": "nelder_mead", "seed": 1}, "stop": {"generations": 3}})
    result = quorlane.run(text, lambda x: float(x[0] ** 2), on_stage=called.append,
                           on_stage_finished=lambda *a: called.append(a))
    assert called == [] and "stages" not in result
