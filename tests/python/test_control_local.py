"""Control of local search, the gradient methods, Nelder-Mead and the staged continuations:
the settings each answers, when a change acts, what a re-evaluation asks, determinism."""

import json
import subprocess
import sys

import numpy as np
import pytest

import quorlane
from control_support import get, invalid, outcome, put, unknown

REAL4 = {"type": "real", "bounds": [[-2.0, 2.0]] * 4}
LOCAL = {"type": "local_search", "seed": 3, "neighbor": {"type": "gaussian", "sigma": 0.2, "rate": 1.0},
         "neighbors": 5}
FIRST = {"type": "first_order", "seed": 4, "step": {"type": "gradient", "learning_rate": 0.1},
         "initial_genome": [1.0, -0.5, 0.25, 1.5]}
LBFGSB = {"type": "lbfgsb", "seed": 5, "initial_genome": [1.5, -1.0, 0.5, 1.0], "gradient_tolerance": 0.0,
          "function_tolerance": 0.0}
MMA = {"type": "mma", "seed": 6, "initial_genome": [1.0, -0.5, 0.25, 1.5]}
NELDER_MEAD = {"type": "nelder_mead", "seed": 7}


def config(algorithm, generations=6, genome=REAL4):
    return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": ["minimize"],
                       "stop": {"generations": generations}})


def staged(inner, stages=3, generations=3):
    return {"type": "continuation", "algorithm": inner, "stages": stages, "generations": generations}


SHIFT = np.array([0.3, -0.2, 0.1, 0.4])


def value(x):
    # A stretched quadratic, so that L-BFGS-B keeps correction pairs for a while.
    d = np.asarray(x) - SHIFT
    return float(np.sum(np.arange(1, 5) * d ** 2 + 0.5 * d ** 4))


def gradient(x):
    d = np.asarray(x) - SHIFT
    return np.arange(1, 5) * 2.0 * d + 2.0 * d ** 3


def run(algorithm, control, generations=6, **more):
    kwargs = dict(gradient=gradient) if algorithm["type"] in ("mma", "continuation") else {}
    kwargs.update(more)
    if algorithm["type"] == "continuation":
        kwargs.setdefault("on_stage", lambda index: None)
    return quorlane.run(config(algorithm, generations), value, control=control, **kwargs)


def at_call(algorithm, steps, at=0, **more):
    seen = []

    def control(running, generation, *args):
        if generation == at:
            seen.extend(outcome(lambda: step(running)) for step in steps)

    run(algorithm, control, **more)
    return seen


READER = ("ValueError", None)  # the JSON reader's own text, checked by its start
SHARED = [(lambda r: r.model(), None),
          (lambda r: r.acquisition(np.zeros((2, 4))), ("ValueError", "the algorithm has no acquisition function")),
          (lambda r: r.feasibility(np.zeros((2, 4))), ("ValueError", "the algorithm has no model of the constraints"))]

FIRST_ORDER_ROWS = [
    (get("multiplier"), "1.0"),
    (get("learning_rate"), "0.1"),
    (get("steps"), "0"),
    (get("iterations"), "0"),
    (get("restart_count"), "0"),
    (get("converged"), "null"),
    (get("kkt_residual"), unknown("kkt_residual")),
    (put("multiplier", "0"), invalid("multiplier", "must be greater than 0 and finite, got 0")),
    (put("multiplier", "-0.0"), invalid("multiplier", "must be greater than 0 and finite, got -0")),
    (put("multiplier", "-2.5"), invalid("multiplier", "must be greater than 0 and finite, got -2.5")),
    (put("multiplier", '"2"'), READER),
    (put("multiplier", "1e400"), READER),
    (put("multiplier", "2"), None),
    (get("multiplier"), "2.0"),
    (put("learning_rate", "-1"), invalid("step", "the learning rate must be greater than 0 and finite, got -1")),
    (get("learning_rate"), "0.1"),
    (put("learning_rate", "0.05"), None),
    (get("learning_rate"), "0.05"),
    (put("steps", "1"), unknown("steps")),
    (put("nope", "{"), unknown("nope")),
    (lambda r: r.reevaluate(), None),
    (lambda r: r.reevaluate(), None),
]

LBFGSB_ROWS = [
    (get("memory"), "10"),
    (get("gradients"), '"forward"'),
    (get("stage"), unknown("stage")),
    (put("memory", "0"), invalid("control.memory", "must be at least 1 correction pair, got 0")),
    (put("memory", "2.0"), READER),
    (put("memory", "-3"), READER),
    (put("memory", str(2 ** 40)),
     invalid("control.memory", f"{2 ** 40} correction pairs of 4 genes don't fit in memory")),
    (put("memory", "100000"), ("MemoryError", "")),
    (get("memory"), "10"),
    (put("pairs", "1"), unknown("pairs")),
    (put("memory", "12"), None),
    (get("memory"), "12"),
    (put("memory", "10"), None),
]

TABLES = {
    "local_search": (LOCAL, 0, [
        (get("neighbors"), "5"),
        (get("neighbor"), unknown("neighbor")),
        (get("Neighbors"), unknown("Neighbors")),
        (get("neighbors "), unknown("neighbors ")),
        (put("neighbour", "not json"), unknown("neighbour")),
        (put("neighbors", "16777216"), None),
        (get("neighbors"), "16777216"),
        (put("neighbors", "16777217"), invalid("neighbors", "must be at most 16777216 (2^24), got 16777217")),
        (get("neighbors"), "16777216"),
        (put("neighbors", "0"), invalid("neighbors", "must be at least 1")),
        (put("neighbors", "2.0"), READER),
        (put("neighbors", "-1"), READER),
        (put("neighbors", " 3 "), None),
        (get("neighbors"), "3"),
        (put("neighbor", '{"type": "swap", "count": 1}'),
         ("ValueError", "SwapMutation doesn't work with real genomes; use PolynomialMutation, GaussianMutation or "
                        "UniformMutation")),
        (put("neighbor", '{"type": "nope"}'), READER),
        (put("neighbor", '{"type": "uniform", "rate": 0.5}'), None),
        (lambda r: r.reevaluate(), None),
    ]),
    "first_order": (FIRST, 0, FIRST_ORDER_ROWS + [(get("stage"), unknown("stage")), (get("gradients"), '"forward"')]),
    "continuation_first_order": (staged(FIRST), 0,
                                 [(get("stage"), "0"), (get("gradients"), '"supplied"')] + FIRST_ORDER_ROWS),
    "lbfgsb": (LBFGSB, 0, LBFGSB_ROWS),
    "continuation_lbfgsb": (staged(LBFGSB), 0, [(get("stage"), "0"), (get("gradients"), '"supplied"')] + LBFGSB_ROWS[:1] + LBFGSB_ROWS[3:]),
    "mma": (MMA, 0, [
        (get("iterations"), "0"),
        (get("inner_iterations"), "0"),
        (get("multipliers"), "[]"),
        (get("converged"), "null"),
        (get("stage"), unknown("stage")),
        (get("gradient"), unknown("gradient")),
        (put("iterations", "1"), unknown("iterations")),
        (put("converged", "not json"), unknown("converged")),
        (lambda r: r.reevaluate(), None),
    ]),
    "continuation_mma": (staged(MMA), 0, [
        (get("stage"), "0"),
        (get("converged"), "null"),
        (put("stage", "1"), unknown("stage")),
        (put("iterations", "1"), unknown("iterations")),
    ]),
    "nelder_mead": (NELDER_MEAD, 0, [
        (get("converged"), "false"),
        (get("iterations"), "0"),
        (get("restart_count"), "0"),
        (get("stage"), unknown("stage")),
        (put("iterations", "1"), unknown("iterations")),
        (put("size", "0.5"), unknown("size")),
        (lambda r: r.reevaluate(), None),
    ]),
}


@pytest.mark.parametrize("name", sorted(TABLES))
def test_settings_tables(name):
    algorithm, at, rows = TABLES[name]
    rows = rows + SHARED
    got = at_call(algorithm, [step for step, _ in rows], at)
    assert len(got) == len(rows)
    for (step, expected), seen in zip(rows, got):
        if expected is READER:
            assert isinstance(seen, tuple) and seen[0] == "ValueError" and seen[1].startswith("invalid setting `")
            assert " at line 1 column " in seen[1], seen
        else:
            assert seen == expected


def test_read_outs_follow_the_run():
    seen = {}

    def control(running, generation, evaluations, seconds, best, genome, snapshot):
        seen[generation] = {name: json.loads(running.get(name))
                            for name in ("steps", "iterations", "gradient", "gradient_norm", "learning_rate")}
        seen[generation]["genome"] = snapshot.genomes()[0].tolist()

    run(FIRST, control, generations=3, gradient=gradient)
    assert seen[0]["gradient_norm"] is not None and seen[0]["steps"] == 0
    for generation, shot in seen.items():
        expected = gradient(np.array(shot["genome"]))
        np.testing.assert_allclose(shot["gradient"], expected, rtol=1e-15)
        # no gene sits at a bound, so the largest component is unblocked
        assert shot["gradient_norm"] == pytest.approx(np.max(np.abs(expected)), rel=1e-15)
        assert shot["iterations"] == generation


def test_a_non_finite_gradient_reads_as_null_and_so_does_the_norm_before_a_valid_point():
    seen = []

    def control(running, *args):
        seen.append([running.get(n) for n in ("gradient", "gradient_norm", "converged")])

    def bad_gradient(x):
        return np.array([np.inf, np.nan, 1.0, -2.0])

    quorlane.run(config(FIRST, 3), value, gradient=bad_gradient, control=control)
    assert seen[0] == ["[null,null,1.0,-2.0]", "null", '"invalid"']


def test_nelder_mead_size_is_the_relative_simplex_size():
    seen = []

    def control(running, *args):
        seen.append(json.loads(running.get("size")))

    run(NELDER_MEAD, control, generations=200)
    assert all(isinstance(s, float) and s > 0 for s in seen)
    assert seen[-1] < 1e-3 * seen[0]


def test_a_refused_move_on_bits_keeps_the_bit_flip():
    genome = {"type": "binary", "length": 16}
    search = {"type": "local_search", "seed": 9, "neighbor": {"type": "bit_flip", "count": 1}, "neighbors": 3}
    text = json.dumps({"genome": genome, "algorithm": dict(search, neighbor={"type": "swap", "count": 1}),
                       "objectives": ["maximize"], "stop": {"generations": 4}})
    with pytest.raises(ValueError) as built:
        quorlane.run(text, lambda x: float(np.sum(x)))
    refusals = []

    def control(running, generation, *args):
        if generation == 1:
            refusals.append(outcome(lambda: running.set("neighbor", '{"type": "swap", "count": 1}')))

    onemax = json.dumps({"genome": genome, "algorithm": search, "objectives": ["maximize"],
                         "stop": {"generations": 6}})
    plain = quorlane.run(onemax, lambda x: float(np.sum(x)))
    refused = quorlane.run(onemax, lambda x: float(np.sum(x)), control=control)
    # the builder's text, nothing added
    assert refusals == [("ValueError", str(built.value))] and "binary genomes" in str(built.value)
    plain.pop("seconds")
    refused.pop("seconds")
    assert repr(plain) == repr(refused)


def test_a_gaussian_move_on_a_permutation_is_refused_with_the_builder_text():
    text = json.dumps({"genome": {"type": "permutation", "length": 6}, "objectives": ["minimize"],
                       "algorithm": {"type": "local_search", "seed": 1, "neighbor": {"type": "swap", "count": 1}},
                       "stop": {"generations": 2}})
    seen = []
    quorlane.run(text, lambda x: float(x[0]), control=lambda r, *a: seen.append(
        outcome(lambda: r.set("neighbor", '{"type": "gaussian", "sigma": 0.1}'))))
    assert seen[0] == ("ValueError", "GaussianMutation doesn't work with permutation genomes; use SwapMutation, "
                                     "InversionMutation, InsertionMutation or ScrambleMutation")


# ---- when a change acts ----------------------------------------------------------------------

def test_fewer_neighbors_ask_fewer_points_from_the_next_generation():
    counts = []

    def control(running, generation, evaluations, *args):
        counts.append(evaluations)
        if generation == 2:
            running.set("neighbors", "2")

    run(LOCAL, control, generations=5)
    assert np.diff(counts).tolist() == [5, 5, 2, 2, 2]


def points_of(algorithm, control, generations=4, **more):
    points = []

    def logged(x):
        points.append(np.asarray(x).tolist())
        return float(np.sum(np.asarray(x) ** 2))

    kwargs = dict(gradient=lambda x: 2.0 * np.asarray(x))
    if algorithm["type"] == "continuation":
        kwargs["on_stage"] = lambda index: None
    kwargs.update(more)
    text = json.dumps({"genome": {"type": "real", "bounds": [[-2.0, 2.0]]}, "algorithm": algorithm,
                       "objectives": ["minimize"], "stop": {"generations": generations}})
    quorlane.run(text, logged, control=control, **kwargs)
    return [p[0] for p in points]


def test_a_new_learning_rate_or_factor_changes_the_next_step_only():
    method = {"type": "first_order", "step": {"type": "gradient", "learning_rate": 0.25}, "initial_genome": [1.0]}

    def change(running, generation, *args):
        if generation == 1:
            running.set("learning_rate", "0.1")
        if generation == 2:
            running.set("multiplier", "2")

    # x <- x - rate * multiplier * 2x on x**2
    assert points_of(method, None) == [1.0, 0.5, 0.25, 0.125, 0.0625]
    assert points_of(method, change) == [1.0, 0.5, 0.5 * 0.8, 0.5 * 0.8 * 0.6, 0.5 * 0.8 * 0.6 * 0.6]


def test_changes_hold_across_stages_and_stage_reads_the_current_index():
    method = {"type": "first_order", "step": {"type": "gradient", "learning_rate": 0.25}, "initial_genome": [1.0],
              "gradient_tolerance": 0.0}
    stages_seen, on_stage, rates = [], [], []

    def control(running, generation, *args):
        stages_seen.append((json.loads(running.get("stage")), on_stage[-1]))
        rates.append(running.get("learning_rate"))
        if generation == 0:
            running.set("learning_rate", "0.1")

    points = points_of(staged(method, stages=3, generations=2), control, generations=50,
                       on_stage=lambda index: on_stage.append(index))
    assert [s for s, _ in stages_seen] == [0, 0, 1, 1, 2, 2, 2]
    # read after the stage step: the index on_stage heard last, kept after the last stage
    assert all(s == heard for s, heard in stages_seen)
    assert rates == ["0.25"] + ["0.1"] * 6
    # every step after the change uses 0.1; a stage starts by evaluating its point again
    x, expected = 1.0, [1.0]
    for stage in range(3):
        if stage:
            expected.append(x)
        for _ in range(2):
            x = x - 0.1 * 2.0 * x
            expected.append(x)
    assert points == pytest.approx(expected, rel=1e-15)


def test_memory_changes_hold_across_stages_and_trim_the_pairs():
    seen = []

    def control(running, generation, *args):
        pairs = json.loads(running.get("pairs"))
        if generation == 3:
            assert pairs >= 2
            running.set("memory", str(pairs))
            seen.append(json.loads(running.get("pairs")) == pairs)
            running.set("memory", str(pairs - 1))
            seen.append(json.loads(running.get("pairs")) == pairs - 1)
        seen.append(running.get("memory"))

    run(staged(dict(LBFGSB, gradients="supplied"), stages=2, generations=5), control, generations=9,
        gradient=gradient)
    assert seen[:3] == ["10"] * 3 and seen[3:5] == [True, True]
    assert len(set(seen[5:])) == 1 and seen[5] != "10"


# ---- re-evaluation ---------------------------------------------------------------------------

def logged_run(algorithm, generations=5, requests=(1, 3), twice=False, **more):
    """Fitness calls and control calls in one log; re-evaluates at the given generations."""
    log = []

    def fitness(x):
        log.append(("eval", np.asarray(x).tolist()))
        return value(x)

    def control(running, generation, evaluations, seconds, best, genome, snapshot):
        log.append(("control", generation, evaluations, snapshot.genomes().tolist(), np.asarray(genome).tolist()))
        if generation in requests:
            running.reevaluate()
            if twice:
                running.reevaluate()

    kwargs = dict(more)
    if algorithm["type"] == "continuation":
        kwargs.setdefault("on_stage", lambda index: None)
    result = quorlane.run(config(algorithm, generations), fitness, control=control, **kwargs)
    return log, result


def batches_after(log, generation):
    """The points evaluated after the control call of `generation` and before the next."""
    start = next(i for i, e in enumerate(log) if e[0] == "control" and e[1] == generation)
    out = []
    for entry in log[start + 1:]:
        if entry[0] == "control":
            break
        out.append(entry[1])
    return log[start], out


def control_generations(log):
    return [e[1] for e in log if e[0] == "control"]


def test_local_search_reevaluates_its_current_point_and_its_best():
    tabu = dict(LOCAL, neighbors=3, acceptance={"type": "tabu", "tenure": 4})
    log, result = logged_run(tabu, generations=12, requests=range(12))
    assert control_generations(log) == list(range(13)) and result["generations"] == 12
    sizes = set()
    for generation in range(12):
        call, points = batches_after(log, generation)
        current, best = call[3][0], call[4]
        asked = [current] if current == best else [current, best]
        assert points[:len(asked)] == asked and len(points) == len(asked) + 3
        sizes.add(len(asked))
    assert sizes == {1, 2}
    assert result["evaluations"] == 1 + 12 * 3 + sum(len(batches_after(log, g)[1]) - 3 for g in range(12))


def test_nelder_mead_reevaluates_its_simplex():
    log, result = logged_run(NELDER_MEAD, generations=6, requests=(2,), twice=True)
    call, points = batches_after(log, 2)
    simplex = call[3][:5]
    assert sorted(points[:5]) == sorted(simplex) and result["generations"] == 6
    assert control_generations(log) == list(range(7))


def test_first_order_reevaluates_its_point_with_its_stencil():
    method = dict(FIRST, gradients="forward")
    log, result = logged_run(method, generations=4, requests=(2,), twice=True)
    call, points = batches_after(log, 2)
    accepted = call[3][0]
    again = points[:5]
    assert again[0] == accepted
    assert all(sum(a != b for a, b in zip(p, accepted)) == 1 for p in again[1:])
    assert len(points) == 10 and control_generations(log) == list(range(5))


def test_lbfgsb_reevaluation_drops_its_pairs_once():
    reads = []

    def control(running, generation, *args):
        if generation == 3:
            before = [json.loads(running.get(n)) for n in ("pairs", "memory_resets")]
            running.reevaluate()
            running.reevaluate()
            after = [json.loads(running.get(n)) for n in ("pairs", "memory_resets")]
            reads.append((before, after))

    run(LBFGSB, control, generations=5)
    [(before, after)] = reads
    assert before[0] > 0 and after == [0, before[1] + 1]


def test_lbfgsb_and_mma_reevaluate_their_iterate():
    for algorithm, more, count in [(LBFGSB, {}, 5), (dict(LBFGSB, gradients="supplied"), {"gradient": gradient}, 1),
                                   (MMA, {"gradient": gradient}, 1)]:
        log, result = logged_run(algorithm, generations=4, requests=(2,), **more)
        call, points = batches_after(log, 2)
        # the iterate (with its stencil), then the next step's points
        assert points[0] == call[3][0] and len(points) == 2 * count
        assert control_generations(log) == list(range(5)) and result["generations"] == 4


# ---- determinism -----------------------------------------------------------------------------

DETERMINISM = r'''
import json
import numpy as np
import quorlane
SHIFT = np.array([0.3, -0.2, 0.1, 0.4])
def value(x):
    d = np.asarray(x) - SHIFT
    return float(np.sum(np.arange(1, 5) * d ** 2 + 0.5 * d ** 4))
def gradient(x):
    d = np.asarray(x) - SHIFT
    return np.arange(1, 5) * 2.0 * d + 2.0 * d ** 3
out = []
for algorithm, changes in CASES:
    def control(running, generation, *args):
        if generation == 2:
            for name, value_ in changes:
                running.set(name, value_)
        if generation == 3:
            running.reevaluate()
    kwargs = {"gradient": gradient} if algorithm["type"] in ("mma", "continuation") else {}
    if algorithm["type"] == "continuation":
        kwargs["on_stage"] = lambda index: None
    text = json.dumps({"genome": REAL4, "algorithm": algorithm, "objectives": ["minimize"],
                       "stop": {"generations": 8}})
    result = quorlane.run(text, value, control=control, **kwargs)
    result.pop("seconds")
    out.append(repr({k: (v.tolist() if hasattr(v, "tolist") else v) for k, v in result.items()}))
print("\n".join(out))
'''

CASES = [
    (LOCAL, [("neighbors", "2"), ("neighbor", '{"type": "uniform", "rate": 0.5}')]),
    (FIRST, [("learning_rate", "0.05"), ("multiplier", "1.5")]),
    (dict(FIRST, gradients="central"), [("learning_rate", "0.2")]),
    (LBFGSB, [("memory", "2")]),
    (MMA, []),
    (NELDER_MEAD, []),
    (staged(FIRST), [("learning_rate", "0.05")]),
    (staged(LBFGSB), [("memory", "3")]),
    (staged(MMA), []),
]


def test_changes_and_reevaluations_are_deterministic_across_processes():
    code = DETERMINISM.replace("CASES", repr(CASES)).replace("REAL4", repr(REAL4))
    code = code.replace("true", "True").replace("false", "False")
    outputs = [subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
               for _ in range(2)]
    assert outputs[0] == outputs[1] and outputs[0].count("\n") == len(CASES)
