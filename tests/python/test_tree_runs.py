"""`run` over trees: the genetic algorithm, its islands and NSGA-II of two objectives,
scored by the built-in tree problems or by a Python fitness of Tree objects; the result
dicts, determinism, the refusals and control."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

import quorlane as q

KEYS = ["best_genome", "best_fitness", "violation", "generations", "evaluations", "seconds", "stop_reason"]
FRONT_KEYS = ["front_genomes", "front_objectives", "front_violations", "generations", "evaluations", "seconds",
              "stop_reason"]

KOZA = q.RegressionProblem("Koza-1")
MUX = q.BooleanProblem("multiplexer", 2)
GA = {"type": "ga", "population_size": 40, "seed": 3, "select": {"type": "tournament", "size": 4},
      "crossover": {"type": "subtree"}, "mutate": {"type": "subtree"}, "mutation_rate": 0.2}
NSGA2 = {"type": "nsga2", "population_size": 40, "seed": 4,
         "variation": {"crossover": {"type": "subtree"}, "mutate": {"type": "point", "rate": 0.2}}}
ISLANDS = {"type": "islands", "islands": [dict(GA, seed=5), dict(GA, seed=6)], "seed": 7}


def genome(problem=KOZA, max_depth=12, **changes):
    record = {"type": "gp", "primitives": json.loads(problem.primitives()._json()), "max_depth": max_depth,
              "max_size": 256, "init": {"type": "ramped_half_and_half", "depths": [1, 4]}}
    record.update(changes)
    return record


def config(algorithm, objectives=("minimize",), generations=12, gp=None, problem=KOZA):
    return json.dumps({"genome": gp or genome(problem), "algorithm": algorithm, "objectives": list(objectives),
                       "stop": {"generations": generations}})


def score(problem):
    """The problem's error as a plain number (an unscorable tree scores very badly)."""
    def call(tree):
        value = problem(tree)
        return 1e300 if value is None else float(value)
    return call


def python_fitness(problem, two):
    """The problem as a Python fitness: serial, batch (a tuple of trees) and parallel."""
    one = score(problem)
    if two:
        single = lambda tree: (one(tree), float(len(tree)))  # noqa: E731
        batch = lambda trees: (np.array([single(t) for t in trees]), None)  # noqa: E731
    else:
        single = one
        batch = lambda trees: (np.array([one(t) for t in trees]), None)  # noqa: E731
    return single, batch


def canonical(result):
    """The dict without its time, trees by their text, numbers by their bits."""
    out = {}
    for key, value in result.items():
        if key == "seconds":
            continue
        if key == "best_genome":
            value = value.display()
        elif key == "front_genomes":
            value = [t.display() for t in value]
        elif isinstance(value, np.ndarray):
            value = [float(v).hex() for v in value.ravel()]
        elif isinstance(value, float):
            value = value.hex()
        out[key] = value
    return out


def check_single(result, problem, fitness):
    assert list(result) == KEYS
    best = result["best_genome"]
    assert type(best) is q.Tree and best.primitives == problem.primitives()
    assert result["best_fitness"] == fitness(best)
    assert result["violation"] == 0.0 and result["stop_reason"] == "generations" and result["generations"] == 12


def check_front(result, problem, error):
    assert list(result) == FRONT_KEYS
    trees, rows = result["front_genomes"], result["front_objectives"]
    assert type(trees) is tuple and rows.shape == (len(trees), 2) and len(trees) > 0
    assert result["front_violations"].tolist() == [0.0] * len(trees)
    for tree, row in zip(trees, rows):
        assert type(tree) is q.Tree and tree.primitives == problem.primitives()
        assert row.tolist() == [error(tree), float(len(tree))]
    for a in rows:
        for b in rows:
            assert not (np.all(b <= a) and np.any(b < a)), "a member of the front is dominated"


SINGLE = [("ga", GA), ("islands", ISLANDS)]


@pytest.mark.parametrize("name, problem", [("koza-1", KOZA), ("multiplexer", MUX)])
@pytest.mark.parametrize("algorithm", [a for _, a in SINGLE], ids=[n for n, _ in SINGLE])
def test_single_objective_tree_runs_native_and_through_python_alike(algorithm, name, problem):
    native = q.run(config(algorithm, problem=problem), problem)
    check_single(native, problem, score(problem))
    single, batch = python_fitness(problem, two=False)
    through = [q.run(config(algorithm, problem=problem), single),
               q.run(config(algorithm, problem=problem), batch, batch=True),
               q.run(config(algorithm, problem=problem), single, parallel=True),
               q.run(config(algorithm, problem=problem), problem, parallel=True)]
    for result in through:
        check_single(result, problem, score(problem))
        assert canonical(result) == canonical(native)


@pytest.mark.parametrize("name, problem", [("koza-1", KOZA), ("multiplexer", MUX)])
def test_nsga2_of_error_and_size_native_and_through_python_alike(name, problem):
    text = config(NSGA2, ("minimize", "minimize"), problem=problem)
    native = q.run(text, q.WithSize(problem))
    check_front(native, problem, score(problem))
    single, batch = python_fitness(problem, two=True)
    for result in [q.run(text, single), q.run(text, batch, batch=True), q.run(text, single, parallel=True),
                   q.run(text, q.WithSize(problem), parallel=True)]:
        check_front(result, problem, score(problem))
        assert canonical(result) == canonical(native)


def test_symbolic_regression_approaches_koza_1():
    algorithm = dict(GA, population_size=300, select={"type": "tournament", "size": 7}, mutation_rate=0.1)
    gp = genome(max_depth=17, max_size=1024, init={"type": "ramped_half_and_half", "depths": [2, 6]})
    errors = [q.run(config(dict(algorithm, seed=seed), generations=40, gp=gp), KOZA)["best_fitness"]
              for seed in range(5)]
    assert np.median(errors) < 0.01 and max(errors) < 0.05


def test_islands_default_to_two_migrants_along_a_ring_every_ten_generations():
    plain = dict(ISLANDS, islands=[dict(GA, seed=5), dict(GA, seed=6), dict(GA, seed=8)])
    spelled = dict(plain, topology="ring", interval=10, migrants=2)
    defaults = canonical(q.run(config(plain, generations=25), KOZA))
    assert defaults == canonical(q.run(config(spelled, generations=25), KOZA))
    assert defaults != canonical(q.run(config(dict(spelled, migrants=5), generations=25), KOZA))
    assert defaults != canonical(q.run(config(dict(spelled, interval=5), generations=25), KOZA))


def test_snapshots_and_best_genomes_are_trees_of_the_run():
    seen = []

    def on_generation(generation, evaluations, seconds, best, tree, snapshot):
        trees = snapshot.genomes()
        seen.append((best == KOZA(tree), type(trees) is tuple, len(trees),
                     all(type(t) is q.Tree and t.primitives == KOZA.primitives() for t in trees)))
        return True

    q.run(config(GA, generations=3), KOZA, on_generation=on_generation)
    assert len(seen) >= 3 and set(seen) == {(True, True, 40, True)}

    fronts = []

    def on_front(generation, evaluations, seconds, size, population, front):
        fronts.append((size, len(population.genomes()), front.values().shape))
        return True

    q.run(config(NSGA2, ("minimize", "minimize"), generations=2), q.WithSize(KOZA), on_generation=on_front)
    assert len(fronts) >= 2 and all(f[1] == 40 for f in fronts) and all(f[2] == (f[0], 2) for f in fronts)


SAME_RUN = """
import json, sys
sys.path[:0] = {path!r}
import test_tree_runs as t, quorlane as q
print(json.dumps([t.canonical(q.run(t.config(t.GA), t.KOZA, parallel={parallel})),
                  t.canonical(q.run(t.config(t.NSGA2, ("minimize", "minimize")), q.WithSize(t.KOZA),
                                    parallel={parallel}))]))
"""


def test_one_seed_gives_one_dict_across_processes_serial_or_parallel():
    outputs = []
    for parallel in (False, True):
        code = SAME_RUN.format(path=[os.path.dirname(__file__)] + sys.path, parallel=parallel)
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
        outputs.append(json.loads(done.stdout))
    here = json.loads(json.dumps([canonical(q.run(config(GA), KOZA)),
                                  canonical(q.run(config(NSGA2, ("minimize", "minimize")), q.WithSize(KOZA)))]))
    assert outputs[0] == outputs[1] == here


# ---- refusals ------------------------------------------------------------------------------------

MINIMIZE_BOTH = 'pass objectives=["minimize", "minimize"]'
NOT_TREES = "doesn't work with tree genomes; use "
CROSSOVERS = "ql.gp.SubtreeCrossover, ql.gp.OnePointCrossover or NoCrossover"
MUTATIONS = ("ql.gp.SubtreeMutation, ql.gp.PointMutation, ql.gp.HoistMutation, ql.gp.ShrinkMutation, "
             "ql.gp.ConstantMutation or ql.gp.Mutations")
DE = {"type": "de", "population_size": 10}
NSGA3 = {"type": "nsga3", "reference_directions": [[1.0, 0.0], [0.0, 1.0]],
         "variation": {"crossover": {"type": "subtree"}, "mutate": {"type": "hoist"}}}
SHALLOW = genome(max_depth=3, init={"type": "ramped_half_and_half", "depths": [1, 3]})
DEEP = json.loads(KOZA.primitives().parse("sin(sin(sin(sin(sin(x)))))")._json())


def ga(**changes):
    return dict(GA, **changes)


def mix(*members):
    return {"type": "mutations", "mutations": [[w, m] for w, m in members]}


HOIST = {"type": "hoist"}


def koza_text(algorithm, objectives=("minimize",), gp=None):
    return config(algorithm, objectives, gp=gp)


REFUSALS = [
    # the algorithm
    ("de", koza_text(DE), KOZA, "trees run with Ga, Islands of Ga, or Nsga2 of 2 objectives"),
    ("nsga3", koza_text(NSGA3, ("minimize", "minimize")), None,
     "trees run with Ga, Islands of Ga, or Nsga2 of 2 objectives"),
    ("3 objectives", koza_text(NSGA2, ("minimize",) * 3), None,
     "trees run with Nsga2 of 2 objectives, e.g. the error and the size, not 3"),
    ("a De island", koza_text(dict(ISLANDS, islands=[GA, DE])), KOZA, "the islands of trees are Ga"),
    ("2 objectives of a Ga", koza_text(GA, ("minimize", "minimize")), None,
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    # the tree problem against the run, in the order set, count, sense
    ("a maximised error", koza_text(GA, ("maximize",)), KOZA, 'Koza-1 minimizes its error: pass objective="minimize"'),
    ("a maximised size", koza_text(NSGA2, ("minimize", "maximize")), q.WithSize(KOZA),
     "WithSize(Koza-1) minimizes the error and the size: " + MINIMIZE_BOTH),
    ("two objectives of Koza-1", koza_text(NSGA2, ("minimize", "minimize")), KOZA,
     "Koza-1 has one objective: use a single-objective algorithm, or WithSize"),
    ("a foreign set before the count", koza_text(GA, ("maximize",)), q.WithSize(MUX),
     "Multiplexer evaluates trees of its own primitive set: build the Gp from its primitives"),
    ("WithSize on a Ga", koza_text(GA), q.WithSize(KOZA),
     "WithSize(Koza-1) has 2 objectives, the error and the size: use Nsga2 with 2 objectives"),
    ("a foreign set before the algorithm", koza_text(DE, ("maximize",)), MUX,
     "Multiplexer evaluates trees of its own primitive set: build the Gp from its primitives"),
    ("the representation first", koza_text(DE, gp=genome(max_depth=0, init={"type": "full", "depths": [2, 1]})), MUX,
     "invalid setting `Gp.init`: the depths must be a non-empty range up to max_depth, 0, got 2..=1"),
    ("a deep initial tree", koza_text(ga(initial_genomes=[DEEP]), gp=SHALLOW), KOZA,
     "invalid setting `initial_genomes`: "),
    ("a deep initial tree of NSGA-II", koza_text(dict(NSGA2, initial_genomes=[DEEP]), ("minimize", "minimize"),
                                                 gp=SHALLOW), q.WithSize(KOZA),
     "invalid setting `initial_genomes`: "),
    # the operators
    ("blend", koza_text(ga(crossover={"type": "blend", "alpha": 0.5})), KOZA, "BlendCrossover " + NOT_TREES + CROSSOVERS),
    ("internal rate", koza_text(ga(crossover={"type": "subtree", "internal_rate": 1.5})), KOZA,
     "invalid setting `SubtreeCrossover.internal_rate`: must be between 0 and 1, got 1.5"),
    ("gaussian", koza_text(ga(mutate={"type": "gaussian", "sigma": 0.1, "rate": 0.5})), KOZA,
     "GaussianMutation " + NOT_TREES + MUTATIONS),
    ("subtree depth", koza_text(ga(mutate={"type": "subtree", "max_depth": 16777217})), KOZA,
     "invalid setting `SubtreeMutation.max_depth`: must be at most 16777216 (2^24), got 16777217"),
    ("point with both", koza_text(ga(mutate={"type": "point", "rate": 0.5, "count": 1})), KOZA,
     "a mutation needs either `rate` (per gene) or `count` (genes)"),
    ("point with neither", koza_text(ga(mutate={"type": "point"})), KOZA,
     "a mutation needs either `rate` (per gene) or `count` (genes)"),
    ("point rate 0", koza_text(ga(mutate={"type": "point", "rate": 0.0})), KOZA,
     "invalid setting `PointMutation.rate`: must be greater than 0 and at most 1, got 0"),
    ("point count 0", koza_text(ga(mutate={"type": "point", "count": 0})), KOZA,
     "invalid setting `PointMutation.count`: must be at least 1"),
    ("constant sigma 0", koza_text(ga(mutate={"type": "constant", "sigma": 0.0})), KOZA,
     "invalid setting `ConstantMutation.sigma`: must be positive and finite, got 0"),
    ("a mix in a mix", koza_text(ga(mutate=mix((1.0, mix((1.0, HOIST))), (1.0, HOIST)))), KOZA,
     "invalid setting `Mutations.mutations`: a mix of single mutations, not of other mixes"),
    ("an empty mix", koza_text(ga(mutate=mix())), KOZA,
     "invalid setting `Mutations.mutations`: the weights must add up to a positive, finite total, got -0"),
    ("zero weights", koza_text(ga(mutate=mix((0.0, HOIST), (0.0, HOIST)))), KOZA,
     "invalid setting `Mutations.mutations`: the weights must add up to a positive, finite total, got 0"),
    ("a negative weight", koza_text(ga(mutate=mix((1.0, HOIST), (-1.0, HOIST), (-2.0, HOIST)))), KOZA,
     "invalid setting `Mutations.mutations`: weights must be finite and at least 0, got -1"),
    ("a gaussian member", koza_text(ga(mutate=mix((1.0, HOIST), (1.0, {"type": "gaussian", "sigma": 0.1,
                                                                       "rate": 0.5})))), KOZA,
     "GaussianMutation " + NOT_TREES + MUTATIONS),
    ("the crossover before the objectives", koza_text(ga(crossover={"type": "uniform"}), ("minimize",) * 2), None,
     "UniformCrossover " + NOT_TREES + CROSSOVERS),
    ("NSGA-II's count before its operators", koza_text(dict(NSGA2, variation={"crossover": {"type": "uniform"},
                                                                             "mutate": HOIST}), ("minimize",) * 3),
     None, "trees run with Nsga2 of 2 objectives, e.g. the error and the size, not 3"),
]


@pytest.mark.parametrize("text, fitness, message", [r[1:] for r in REFUSALS], ids=[r[0] for r in REFUSALS])
def test_refusals_with_their_texts_and_precedence(text, fitness, message):
    with pytest.raises(ValueError) as caught:
        q.run(text, fitness if fitness is not None else score(KOZA))
    if message.endswith(": "):
        assert str(caught.value).startswith(message)
    else:
        assert str(caught.value) == message


def test_a_tree_problem_needs_a_tree_genome():
    real = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]]}, "algorithm": DE,
                       "objectives": ["minimize"], "stop": {"generations": 2}})
    for problem in (KOZA, MUX, q.WithSize(KOZA)):
        with pytest.raises(ValueError, match="^a fitness of trees needs a ql.gp.Gp genome$"):
            q.run(real, problem)


ACCEPTED = [{"type": "subtree", "internal_rate": 0.0}, {"type": "subtree", "internal_rate": 1.0}, {"type": "one_point"},
            {"type": "none"}]
MUTATES = [{"type": "subtree", "max_depth": 16777216}, {"type": "subtree", "max_depth": 0},
           {"type": "point", "count": 3}, {"type": "point", "rate": 1.0}, {"type": "shrink"},
           {"type": "constant", "sigma": 5e-324}, mix((1.0, HOIST), (0.0, {"type": "shrink"}))]


@pytest.mark.parametrize("crossover, mutate", [(c, HOIST) for c in ACCEPTED] + [(ACCEPTED[0], m) for m in MUTATES])
def test_the_edges_of_the_operator_settings_run(crossover, mutate):
    result = q.run(config(ga(crossover=crossover, mutate=mutate, population_size=10), generations=2), KOZA)
    assert result["generations"] == 2 and result["best_fitness"] == KOZA(result["best_genome"])


def test_initial_trees_start_the_population():
    start = json.loads(KOZA.primitives().parse("x")._json())
    seen = []
    # Subtree crossover of two trees "x" gives "x" again.
    q.run(config(ga(initial_genomes=[start] * 40, mutation_rate=0.0), generations=2), KOZA,
          on_generation=lambda *a: seen.append({t.display() for t in a[5].genomes()}) or True)
    assert len(seen) >= 2 and all(shot == {"x"} for shot in seen)


# ---- control ---------------------------------------------------------------------------------

def population_texts(algorithm, change_at=None, change=None, generations=7):
    shots = []

    def on_generation(generation, evaluations, seconds, best, tree, snapshot):
        shots.append([t.display() for t in snapshot.genomes()])
        return True

    def control(running, generation, *args):
        if generation == change_at:
            change(running)

    q.run(config(algorithm, generations=generations), KOZA, on_generation=on_generation,
          control=control if change else None)
    return shots


K = 3


@pytest.mark.parametrize("algorithm, name", [(ga(mutation_rate=1.0), "mutation"),
                                             (dict(ISLANDS, islands=[ga(mutation_rate=1.0)] * 2), "1/mutation")])
def test_a_hoist_mutation_set_at_generation_k_acts_from_the_next(algorithm, name):
    plain = population_texts(algorithm)
    changed = population_texts(algorithm, K, lambda r: r.set(name, '{"type": "hoist"}'))
    assert changed[:K + 1] == plain[:K + 1]
    assert changed[K + 1] != plain[K + 1]


def test_control_builds_tree_operators_and_refuses_list_ones():
    seen = []

    def attempt(call):
        try:
            return call()
        except ValueError as error:
            return str(error)

    def control(running, generation, *args):
        if generation == 1:
            seen.append(attempt(lambda: running.set("crossover", '{"type": "blend", "alpha": 0.5}')))
            seen.append(attempt(lambda: running.set("mutation", '{"type": "gaussian", "sigma": 0.1, "rate": 0.5}')))
            seen.append(attempt(lambda: running.set("mutation", json.dumps(mix((1.0, HOIST), (3.0, HOIST))))))
            seen.append(attempt(lambda: running.set("crossover", '{"type": "one_point"}')))
            seen.append(attempt(lambda: running.get("mutation_rate")))

    q.run(config(GA, generations=2), KOZA, control=control)
    assert seen == ["BlendCrossover " + NOT_TREES + CROSSOVERS, "GaussianMutation " + NOT_TREES + MUTATIONS, None, None,
                    "0.2"]


@pytest.mark.parametrize("select", [{"type": "lexicographic_tournament", "size": 7},
                                    {"type": "double_tournament", "fitness_size": 7, "parsimony": 2.0,
                                     "size_first": False},
                                    {"type": "tarpeian", "select": {"type": "tournament", "size": 7}, "rate": 1.0}])
def test_selection_against_bloat_reads_the_node_count(select):
    def mean_size(selection):
        sizes = []
        q.run(config(ga(select=selection, mutation_rate=0.0), generations=3), lambda tree: 0.0,
              on_generation=lambda *a: sizes.append(np.mean([len(t) for t in a[5].genomes()])) or True)
        return sizes[-1]

    # Every tree scores alike: only the size can tell them apart.
    assert mean_size(select) < 0.6 * mean_size({"type": "tournament", "size": 7})
