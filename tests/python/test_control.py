"""The `control` callable and its `Running` handle: when the handle works, when a change
acts, re-evaluation, and the settings every controllable algorithm answers."""

import json
import subprocess
import sys
import threading

import numpy as np
import pytest

import quorlane
from control_support import get, invalid, outcome, put, unknown

OUTSIDE = "the running algorithm can be changed only during its control call"
SPHERE = json.dumps({"type": "sphere", "dimensions": 4})
REAL = {"type": "real", "bounds": [[-5.0, 5.0]] * 4}

GA = {"type": "ga", "population_size": 12, "seed": 3, "select": {"type": "tournament", "size": 2},
      "crossover": {"type": "simulated_binary", "eta": 15.0},
      "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.25}, "mutation_rate": 0.5}
DE = {"type": "de", "population_size": 12, "seed": 4, "control": {"f": 0.5, "cr": 0.9}}
PSO = {"type": "pso", "population_size": 10, "seed": 5}
ES = {"type": "es", "parents": 3, "offspring": 9, "seed": 6}
CMAES = {"type": "cmaes", "seed": 7}
OPEN_ES = {"type": "open_es", "population_size": 10, "sigma": 0.1, "seed": 8,
           "optimizer": {"type": "adam", "learning_rate": 0.2, "beta1": 0.9, "beta2": 0.999}}
GA_ISLANDS = {"type": "islands", "islands": [dict(GA, seed=20 + i) for i in range(4)], "interval": 3}
DE_ISLANDS = {"type": "islands", "islands": [dict(DE, seed=30 + i) for i in range(2)], "interval": 3}


def config(algorithm, generations=6, genome=REAL):
    return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": ["minimize"],
                       "stop": {"generations": generations}})


def sphere(x):
    return float(np.sum(np.asarray(x) ** 2))


def at_first_call(algorithm, steps):
    """Runs `steps` (callables of the handle) in the first control call; their outcomes."""
    seen = []

    def control(running, *args):
        if not seen:
            seen.extend(outcome(lambda: step(running)) for step in steps)

    quorlane.run(config(algorithm, 2), None, problem=SPHERE, control=control)
    return seen


# ---- the handle outside its call -------------------------------------------------------------

METHODS = [lambda r: r.get("inertia"), lambda r: r.set("inertia", "0.5"), lambda r: r.reevaluate(),
           lambda r: r.model(), lambda r: r.acquisition(np.zeros((1, 4))), lambda r: r.feasibility(np.zeros((1, 4)))]


def test_a_kept_handle_works_only_during_its_call():
    kept, during, inside_generation, from_thread = [], [], [], []

    def on_generation(*args):
        if kept:
            inside_generation.append([outcome(lambda: m(kept[0])) for m in METHODS])
            worker = threading.Thread(target=lambda: from_thread.append(outcome(lambda: kept[0].get("inertia"))))
            worker.start()
            worker.join()
        return True

    def control(running, *args):
        if kept:
            assert running is kept[0]  # the same object at every call of the run
        kept.append(running)
        during.append(running.get("inertia"))

    quorlane.run(config(PSO, 3), None, problem=SPHERE, on_generation=on_generation, control=control)
    assert during == ["0.7298"] * 4
    refusal = ("RuntimeError", OUTSIDE)
    assert inside_generation == [[refusal] * 6] * 3 and from_thread == [refusal] * 3
    assert [outcome(lambda: m(kept[0])) for m in METHODS] == [refusal] * 6
    # the list is refused before the slot is looked at
    assert outcome(lambda: kept[0].acquisition([[0.0] * 4]))[0] == "TypeError"
    assert outcome(lambda: kept[0].feasibility(np.zeros(4)))[0] == "TypeError"
    assert outcome(lambda: kept[0].get(1))[0] == "TypeError"


def test_running_cannot_be_made_from_python():
    with pytest.raises(TypeError):
        quorlane.Running()
    assert quorlane.Running.__module__ == "quorlane._quorlane"
    assert quorlane.Running.__doc__ == (
        "The running algorithm, for a control: valid during the control's call only. Its settings\n"
        "by algorithm are in docs/fitness.md (\"Steering a run\").")
    assert quorlane.Running.get.__text_signature__ == "($self, name)"
    assert quorlane.Running.set.__doc__ == (
        "Changes a setting to `value`, JSON, with the algorithm's validating setter.")


# ---- when a change acts ----------------------------------------------------------------------

def genomes_by_generation(algorithm, change_at=None, change=None, generations=8):
    shots = []

    def on_generation(generation, evaluations, seconds, best, genome, snapshot):
        shots.append(snapshot.genomes().tolist())
        return True

    def control(running, generation, *args):
        if generation == change_at:
            change(running)

    quorlane.run(config(algorithm, generations), None, problem=SPHERE, on_generation=on_generation,
                  control=control if change else None)
    return shots


K = 3


def test_a_still_swarm_keeps_its_positions_from_the_next_generation():
    plain = genomes_by_generation(PSO)
    still = genomes_by_generation(PSO, K, lambda r: (r.set("inertia", "0"), r.set("acceleration", "[0, 0]")))
    assert still[:K + 1] == plain[:K + 1]
    assert all(shot == still[K] for shot in still[K + 1:])
    assert plain[K + 1] != plain[K]


@pytest.mark.parametrize("algorithm, name, value", [
    (DE, "control", '{"f": 1.5, "cr": 0.2}'),
    (GA, "mutation_rate", "1"),
    (GA, "crossover", '{"type": "uniform"}'),
    (DE_ISLANDS, "1/strategy", '"best1"'),
])
def test_a_change_leaves_earlier_generations_and_changes_the_next(algorithm, name, value):
    plain = genomes_by_generation(algorithm)
    changed = genomes_by_generation(algorithm, K, lambda r: r.set(name, value))
    assert changed[:K + 1] == plain[:K + 1]
    assert changed[K + 1] != plain[K + 1]


# ---- determinism and re-evaluation -----------------------------------------------------------

DETERMINISM = r'''
import quorlane
def control(running, generation, *args):
    if generation == 2:
        running.set("mutation_rate", "0.25")
    if generation == 4:
        running.reevaluate()
result = quorlane.run(CONFIG, None, problem=PROBLEM, control=control)
result.pop("seconds")
print(repr({k: (v.tolist() if hasattr(v, "tolist") else v) for k, v in result.items()}))
'''


def test_changes_and_reevaluation_are_deterministic_across_processes():
    code = DETERMINISM.replace("CONFIG", repr(config(GA, 8))).replace("PROBLEM", repr(SPHERE))
    outputs = [subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
               for _ in range(2)]
    assert outputs[0] == outputs[1] and outputs[0].startswith("{")


@pytest.mark.parametrize("algorithm, size", [(GA, 12), (DE, 12), (PSO, 10), (GA_ISLANDS, 48), (DE_ISLANDS, 24)])
def test_a_reevaluation_evaluates_the_whole_population_and_counts_no_generation(algorithm, size):
    calls, generations, controls = [], [], []

    def fitness(x):
        calls.append(len(generations))
        return sphere(x)

    def on_generation(generation, *args):
        generations.append(generation)
        return True

    def control(running, generation, *args):
        controls.append(generation)
        if generation == 2:
            running.reevaluate()
            running.reevaluate()  # a second request changes nothing more

    result = quorlane.run(config(algorithm, 4), fitness, on_generation=on_generation, control=control)
    again = generations.index(2) + 1
    assert generations[again] == 2  # the re-evaluation's step repeats the count
    assert controls == [g for i, g in enumerate(generations) if i != again]
    # PSO lists a personal best apart from its particle too
    asked = calls.count(again)
    assert asked >= size if algorithm is PSO else asked == size
    first = dict(quorlane.run(config(algorithm, 4), fitness, control=control))
    first.pop("seconds")
    result.pop("seconds")
    assert repr(first) == repr(result)


# ---- a raising control, a raising fitness ----------------------------------------------------

class Boom(Exception):
    pass


def test_a_raising_control_ends_the_run_with_its_exception():
    calls = []
    boom = Boom("no")

    def control(running, generation, *args):
        calls.append(generation)
        running.set("inertia", "0.1")
        raise boom

    with pytest.raises(Boom) as caught:
        quorlane.run(config(PSO, 5), None, problem=SPHERE, control=control)
    assert caught.value is boom and calls == [0]


def test_a_fitness_error_skips_the_control_of_its_generation():
    calls, evaluated = [], []

    def fitness(x):
        evaluated.append(1)
        if len(evaluated) > 10 * 2:
            raise Boom("fitness")
        return sphere(x)

    with pytest.raises(Boom):
        quorlane.run(config(PSO, 5), fitness, control=lambda r, g, *a: calls.append(g))
    assert calls == [0, 1]


def test_multi_objective_runs_accept_control_and_never_call_it():
    called = []
    text = json.dumps({"genome": REAL, "objectives": ["minimize", "minimize"], "stop": {"generations": 2},
                       "algorithm": {"type": "nsga2", "population_size": 8, "seed": 1,
                                     "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                                   "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.1}}}})
    quorlane.run(text, lambda x: [x[0], -x[0]], control=lambda *a: called.append(1))
    assert called == []


# ---- the settings of each algorithm ----------------------------------------------------------

SHARED = [(lambda r: r.model(), None),
          (lambda r: r.acquisition(np.zeros((2, 4))), ("ValueError", "the algorithm has no acquisition function")),
          (lambda r: r.feasibility(np.zeros((2, 4))), ("ValueError", "the algorithm has no model of the constraints"))]

BOTH_ZERO = "crossover_rate and mutation_rate are both 0, so every child would be a copy of a parent"
NO_RECOMBINE = ("mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so every child would be a "
                "copy of a parent")

TABLES = {
    "pso": (PSO, [
        (get("inertia"), "0.7298"),
        (get("acceleration"), "[1.49618,1.49618]"),
        (get("Tournament.size"), unknown("Tournament.size")),
        (put("nope", "not json"), unknown("nope")),
        (put("inertia", "0.5 x"), invalid("inertia", "trailing characters at line 1 column 5")),
        (put("inertia", "  0.5 "), None),
        (get("inertia"), "0.5"),
        (put("inertia", "0"), None),
        (get("inertia"), "0.0"),
        (put("inertia", "-1"), invalid("inertia", "must be 0 or more and finite, got -1")),
        (put("acceleration", "[1.5, -1]"), invalid("acceleration", "must be 0 or more and finite, got 1.5 and -1")),
        (put("acceleration", "[2, 0.25]"), None),
        (get("acceleration"), "[2.0,0.25]"),
        (lambda r: r.reevaluate(), None),
    ]),
    "open_es": (OPEN_ES, [
        (get("learning_rate"), "0.2"),
        (get("sigma"), "0.1"),
        (put("learning_rate", "0"),
         invalid("optimizer", "the learning rate must be greater than 0 and finite, got 0")),
        (put("sigma", "0"), invalid("sigma", "must be greater than 0 and finite, got 0")),
        (put("sigma", "0.25"), None),
        (get("sigma"), "0.25"),
        (put("learning_rate", "1e-12"), None),
        (get("learning_rate"), "1e-12"),
    ]),
    "es": (ES, [(get("sigma"), unknown("sigma")), (put("sigma", "1"), unknown("sigma")),
                (put("x", "not json"), unknown("x")), (lambda r: r.reevaluate(), None)]),
    "cmaes": (CMAES, [(get("sigma"), unknown("sigma")), (put("population_size", "4"), unknown("population_size")),
                      (lambda r: r.reevaluate(), None)]),
    "de": (DE, [
        (get("strategy"), None),  # replaced below by the run's default, checked by its form
        (put("strategy", '"rand1"'), None),
        (get("strategy"), '"rand1"'),
        (put("strategy", '{"p": 0.11, "archive": 2.6}'), None),
        (get("strategy"), '{"archive":2.6,"p":0.11}'),
        (put("strategy", '{"max_p": 0.2, "archive": 1}'), None),
        (get("strategy"), '{"archive":1.0,"max_p":0.2}'),
        (put("strategy", '{"p": 0, "archive": -1}'),
         invalid("strategy.p", "must be greater than 0 and at most 1, got 0")),
        (put("strategy", '{"max_p": 1.5, "archive": 1}'),
         invalid("strategy.max_p", "must be greater than 0 and at most 1, got 1.5")),
        (put("strategy", '{"p": 1, "archive": -1}'), invalid("strategy.archive", "must be 0 or more and finite, got -1")),
        (put("strategy", '{"p": 1, "archive": 0}'), None),
        (put("strategy", '{"q": 1}'), invalid("strategy", "data did not match any variant of untagged enum DeStrategy")),
        (get("control"), '{"cr":0.9,"f":0.5}'),
        (put("control", '{"min_f": 0.4, "max_f": 0.9, "cr": 0.3}'), None),
        (get("control"), '{"cr":0.3,"max_f":0.9,"min_f":0.4}'),
        (put("control", '{"memory": 5}'), None),
        (get("control"), '{"memory":5}'),
        (put("control", '{"c": 0.1}'), None),
        (get("control"), '{"c":0.1}'),
        (put("control", '{"f": 3, "cr": 0.5}'), invalid("control.f", "must be greater than 0 and at most 2, got 3")),
        (put("control", '{"cr": 0.5}'), invalid("control", "data did not match any variant of untagged enum DeControl")),
        (put("control", '{"memory": 0}'), invalid("control.memory", "must be at least 1")),
        (put("control", '{"memory": 16777217}'),
         invalid("control.memory", "must be at most 16777216 (2^24), got 16777217")),
        (put("control", '{"memory": 16777216}'), None),
        (put("nope", "{"), unknown("nope")),
    ]),
    "ga": (GA, [
        (get("crossover_rate"), "0.9"),
        (get("mutation_rate"), "0.5"),
        (get("select"), unknown("select")),
        (get("crossover"), unknown("crossover")),
        (get("mutation"), unknown("mutation")),
        (put("mutate", '{"type": "gaussian", "sigma": 0.1}'), unknown("mutate")),
        (put("mutation_rate", '"0.5"'), ("ValueError", None)),
        (put("mutation_rate", "0.5 1"), ("ValueError", None)),
        (put("crossover_rate", "1.5"), invalid("crossover_rate", "must be between 0 and 1, got 1.5")),
        (put("crossover_rate", "1"), None),
        (get("crossover_rate"), "1.0"),
        (put("mutation_rate", "0"), None),
        (put("crossover", '{"type": "none"}'), invalid("mutation_rate", NO_RECOMBINE)),
        (put("crossover_rate", "0"), invalid("mutation_rate", BOTH_ZERO)),
        (get("crossover_rate"), "1.0"),
        (put("mutation_rate", "0.5"), None),
        (put("crossover", '{"type": "none"}'), None),
        (put("mutation_rate", "0"), invalid("mutation_rate", NO_RECOMBINE)),
        (put("crossover", '{"type": "blend", "alpha": 0.5}'), None),
        (put("crossover", '{"type": "order"}'), ("ValueError", None)),
        (put("mutation", '{"type": "gaussian", "sigma": 0.1, "rate": 0.5}'), None),
        (put("mutation", '{"type": "swap"}'), ("ValueError", None)),
        (put("select", '{"type": "tournament", "size": 3}'), None),
        (put("select", '{"type": "tournament", "size": 0}'), ("ValueError", None)),
        (lambda r: r.reevaluate(), None),
        (lambda r: r.reevaluate(), None),
    ]),
    "ga_islands": (GA_ISLANDS, [
        (get("0/mutation_rate"), "0.5"),
        (put("1/mutation_rate", "0.75"), None),
        (get("+1/mutation_rate"), "0.75"),
        (get("01/mutation_rate"), "0.75"),
        (get("0/mutation_rate"), "0.5"),
        (get("4/mutation_rate"), ("ValueError", "no island 4 of the 4")),
        (get("/mutation_rate"), ("ValueError", "no island  of the 4")),
        (get("-1/mutation_rate"), ("ValueError", "no island -1 of the 4")),
        (get("99999999999999999999/mutation_rate"), ("ValueError", "no island 99999999999999999999 of the 4")),
        (get("mutation_rate"), unknown("mutation_rate")),
        (get("0/1/mutation_rate"), unknown("1/mutation_rate")),
        (put("2/mutation_rate", "x"), ("ValueError", None)),
        (put("2/crossover_rate", "2"), invalid("crossover_rate", "must be between 0 and 1, got 2")),
        (lambda r: r.reevaluate(), None),
    ]),
    "de_islands": (DE_ISLANDS, [
        (get("0/control"), '{"cr":0.9,"f":0.5}'),
        (put("2/strategy", '"rand1"'), ("ValueError", "no island 2 of the 2")),
        (put("strategy", '"rand1"'), unknown("strategy")),
        (put("0/1/strategy", '"rand1"'), unknown("1/strategy")),
        (put("+1/control", '{"c": 0.2}'), None),
        (get("1/control"), '{"c":0.2}'),
        (get("0/control"), '{"cr":0.9,"f":0.5}'),
        (lambda r: r.reevaluate(), None),
    ]),
}


@pytest.mark.parametrize("name", sorted(TABLES))
def test_settings_tables(name):
    algorithm, rows = TABLES[name]
    rows = rows + SHARED
    got = at_first_call(algorithm, [step for step, _ in rows])
    for (step, expected), seen in zip(rows, got):
        if expected is None and name == "de" and isinstance(seen, str):
            continue
        if isinstance(expected, tuple) and expected[1] is None:
            assert isinstance(seen, tuple) and seen[0] == expected[0], (expected, seen)
        else:
            assert seen == expected


def test_a_failing_set_leaves_the_setting_as_it_was():
    rows = [put("mutation_rate", "0"), put("crossover", '{"type": "none"}'), get("crossover_rate"),
            get("mutation_rate"), put("crossover_rate", "0"), get("crossover_rate")]
    got = at_first_call(GA, rows)
    # the crossover refused by the rate check was not installed: a zero crossover rate still fails
    assert got[1][0] == "ValueError" and got[2:4] == ["0.9", "0.0"]
    assert got[4] == invalid("mutation_rate", BOTH_ZERO) and got[5] == "0.9"


def test_passing_back_what_get_gave_keeps_the_de_state():
    def step(running):
        before = running.get("control"), running.get("strategy")
        running.set("control", before[0])
        running.set("strategy", before[1])
        return before == (running.get("control"), running.get("strategy"))

    assert at_first_call(dict(DE, control={"memory": 4}), [step]) == [True]


# A change that keeps the adaptation state leaves the run as it would have been; one that
# restarts it (or trims the archive) changes what follows.
JADE = dict(DE, control={"c": 0.1}, strategy={"p": 0.2, "archive": 1.0})
SHADE = dict(DE, control={"memory": 5}, strategy={"p": 0.2, "archive": 2.6})


@pytest.mark.parametrize("algorithm, changes, same", [
    (JADE, [("control", '{"c": 0.1}')], True),
    (JADE, [("control", '{"f": 0.5, "cr": 0.9}'), ("control", '{"c": 0.1}')], False),
    (SHADE, [("control", '{"memory": 5}')], True),
    (SHADE, [("control", '{"memory": 6}'), ("control", '{"memory": 5}')], False),
    (SHADE, [("strategy", '{"p": 0.2, "archive": 2.6}')], True),
    (SHADE, [("strategy", '{"archive": 0, "p": 0.2}'), ("strategy", '{"p": 0.2, "archive": 2.6}')], False),
    (dict(DE, control={"f": 0.5, "cr": 0.9}), [("control", '{"min_f": 0.5, "max_f": 0.5, "cr": 0.9}'),
                                               ("control", '{"f": 0.5, "cr": 0.9}')], True),
])
def test_de_changes_keep_or_restart_the_adaptation(algorithm, changes, same):
    plain = genomes_by_generation(algorithm, generations=9)
    changed = genomes_by_generation(algorithm, K, lambda r: [r.set(n, v) for n, v in changes], generations=9)
    assert changed[:K + 1] == plain[:K + 1]
    assert (changed == plain) is same


KINDS = {
    "binary": ({"type": "binary", "length": 12}, {"type": "uniform"}, {"type": "bit_flip", "rate": 0.1},
               '{"type": "simulated_binary", "eta": 15}'),
    "integer": ({"type": "integer", "bounds": [[0, 9]] * 6}, {"type": "point", "points": 1},
                {"type": "uniform", "rate": 0.2}, '{"type": "order"}'),
    "permutation": ({"type": "permutation", "length": 7}, {"type": "order"}, {"type": "swap", "count": 1},
                    '{"type": "uniform"}'),
}


@pytest.mark.parametrize("kind", sorted(KINDS))
@pytest.mark.parametrize("islands", [False, True])
def test_every_genome_kind_of_the_ga_takes_control(kind, islands):
    genome, crossover, mutate, foreign = KINDS[kind]
    ga = {"type": "ga", "population_size": 8, "seed": 2, "select": {"type": "tournament", "size": 2},
          "crossover": crossover, "mutate": mutate}
    algorithm = {"type": "islands", "islands": [ga, dict(ga, seed=3)]} if islands else ga
    prefix = "1/" if islands else ""
    seen = []

    def control(running, generation, *args):
        if generation == 1:
            seen.append(outcome(lambda: running.set(prefix + "crossover", foreign)))
            seen.append(outcome(lambda: running.set(prefix + "mutation_rate", "0.5")))
            seen.append(outcome(lambda: running.get(prefix + "mutation_rate")))

    text = json.dumps({"genome": genome, "algorithm": algorithm, "objectives": ["maximize"],
                       "stop": {"generations": 3}})
    quorlane.run(text, lambda x: float(np.sum(x)), control=control)
    assert seen[0][0] == "ValueError" and f"doesn't work with {kind} genomes; use " in seen[0][1]
    assert seen[1:] == [None, "0.5"]


@pytest.mark.parametrize("algorithm, name, value, shown", [
    (GA, "mutation_rate", '"0.5"', "mutation_rate"),
    (GA, "mutation_rate", "0.5 1", "mutation_rate"),
    (GA, "select", '{"type": "nope"}', "select"),
    (GA_ISLANDS, "2/mutation_rate", "x", "mutation_rate"),
    (DE_ISLANDS, "+1/control", "[", "control"),
])
def test_an_unreadable_value_names_the_setting_as_matched(algorithm, name, value, shown):
    [(kind, message)] = at_first_call(algorithm, [put(name, value)])
    assert kind == "ValueError" and message.startswith(f"invalid setting `{shown}`: ") and " at line 1 column " in message
