import _thread
import json
import math
import threading
import time
import weakref

import numpy as np
import pytest

import quorlane
from thread_support import handle_sigint

SELECT = {"type": "tournament", "size": 2}

# Per genome kind: the genome, its operators, a fitness of one genome, the sense, the
# batch array's element type and its number of columns.
KINDS = {
    "real": ({"type": "real", "bounds": [[-5, 5]] * 4}, {"type": "simulated_binary", "eta": 15},
             {"type": "polynomial", "eta": 20, "rate": 0.25}, lambda x: float(np.sum((x - 0.3) ** 2)), "minimize",
             np.float64, 4),
    "integer": ({"type": "integer", "bounds": [[-5, 5]] * 6}, {"type": "point", "points": 1},
                {"type": "uniform", "rate": 0.2}, lambda x: float(np.abs(x - 2).sum()), "minimize", np.int64, 6),
    "binary": ({"type": "binary", "length": 70}, {"type": "uniform"}, {"type": "bit_flip", "rate": 0.02},
               lambda x: float(x[::3].sum() - x[1::3].sum()), "maximize", np.bool_, 70),
    "permutation": ({"type": "permutation", "length": 8}, {"type": "order"}, {"type": "swap", "count": 1},
                    lambda x: float(np.abs(x - np.arange(8)).sum()), "minimize", np.int64, 8),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-5, 5]] * 3, "initial_step": 0.1}, {"type": "uniform"},
                      {"type": "self_adaptive"}, lambda x: float(((x - 0.3) ** 2).sum()), "minimize",
                      np.float64, 3),
}
POPULATION = 12  # the first generation; then POPULATION - 1 children each


def config(kind, generations=6, seed=11, **algorithm):
    genome, crossover, mutate, _, sense, _, _ = KINDS[kind]
    record = {"type": "ga", "population_size": POPULATION, "seed": seed, "select": SELECT, "crossover": crossover,
              "mutate": mutate, **algorithm}
    return json.dumps({"genome": genome, "algorithm": record, "objectives": [sense],
                       "stop": {"generations": generations}})


def batch_of(f):
    return lambda X: (np.array([f(row) for row in X], dtype=np.float64), None)


class Observer:
    """Keeps every generation's snapshot numbers and genomes."""

    def __init__(self):
        self.generations = []
        self.snapshots = []

    def __call__(self, generation, evaluations, seconds, best_fitness, best_genome, snapshot):
        self.snapshots.append(snapshot)
        self.generations.append((generation, evaluations, best_fitness, best_genome.tolist(),
                                 snapshot.values().tolist(), snapshot.violations().tolist(),
                                 snapshot.genomes().tolist()))
        return True


def result_of(kind, **mode):
    f = KINDS[kind][3]
    observer = Observer()
    fitness = batch_of(f) if mode.get("batch") else f
    result = quorlane.run(config(kind), fitness, on_generation=observer, **mode)
    return result, observer


@pytest.mark.parametrize("kind", list(KINDS))
def test_the_same_seed_gives_the_same_run_in_every_mode(kind):
    serial, seen = result_of(kind)
    assert serial["stop_reason"] == "generations"
    for mode in ({"batch": True}, {"parallel": True}, {"batch": True, "parallel": True}):
        other, other_seen = result_of(kind, **mode)
        assert other["best_genome"].tolist() == serial["best_genome"].tolist(), mode
        assert other["best_genome"].dtype == serial["best_genome"].dtype
        for key in ("best_fitness", "violation", "generations", "evaluations", "stop_reason"):
            assert other[key] == serial[key], (mode, key)
        assert other_seen.generations == seen.generations, mode


@pytest.mark.parametrize("kind", list(KINDS))
def test_snapshots_show_the_population(kind):
    f = KINDS[kind][3]
    _, observer = result_of(kind)
    assert len(observer.generations) == 7  # the first population, then 6 generations
    for generation, evaluations, best, best_genome, values, violations, genomes in observer.generations:
        assert len(values) == len(violations) == len(genomes) == POPULATION
        assert violations == [0.0] * POPULATION
        # Every member's score is its genome's fitness.
        for genome, value in zip(genomes, values):
            assert value == f(np.array(genome, dtype=KINDS[kind][5]))
        assert best == f(np.array(best_genome, dtype=KINDS[kind][5]))
    dtype, columns = KINDS[kind][5], KINDS[kind][6]
    shown = observer.snapshots[-1].genomes()
    assert shown.dtype == dtype and shown.shape == (POPULATION, columns)


def test_kept_snapshots_stay_as_they_were():
    _, observer = result_of("real")
    first = observer.snapshots[0]
    # The run went on changing its population; the first snapshot is a copy.
    assert first.genomes().tolist() == observer.generations[0][6]
    assert first.values().tolist() == observer.generations[0][4]
    assert first.genomes().tolist() != observer.snapshots[-1].genomes().tolist()


def test_invalid_members_show_nan_rows():
    f = KINDS["real"][3]

    def fitness(x):
        return None if x[0] > 0 else f(x)

    observer = Observer()
    quorlane.run(config("real", generations=2), fitness, on_generation=observer)
    _, _, _, _, values, violations, genomes = observer.generations[0]
    for genome, value, violation in zip(genomes, values, violations):
        if genome[0] > 0:
            assert math.isnan(value) and math.isnan(violation)
        else:
            assert value == f(np.array(genome)) and violation == 0.0


@pytest.mark.parametrize("kind", list(KINDS))
def test_batch_arrays_have_a_row_per_genome(kind):
    f, dtype, columns = KINDS[kind][3], KINDS[kind][5], KINDS[kind][6]
    calls = []

    def fitness(X):
        calls.append((X.shape, X.dtype, X.flags.c_contiguous, X.flags.writeable))
        return batch_of(f)(X)

    quorlane.run(config(kind, generations=3), fitness, batch=True)
    # The first population, then the children that need an evaluation.
    assert len(calls) == 4 and calls[0][0] == (POPULATION, columns)
    assert all(0 < c[0][0] < POPULATION and c[0][1] == columns for c in calls[1:])
    assert all(c[1] == dtype and c[2] and c[3] for c in calls)


# Every child differs from its parents, so every generation after the first asks for
# POPULATION - 1 evaluations.
STEADY = {"mutate": {"type": "polynomial", "eta": 20, "count": 4}}


def test_the_batch_array_is_reused_only_when_the_fitness_kept_no_reference():
    f = KINDS["real"][3]
    arrays, rows, same = [], [], []

    def forgetful(X):
        same.append(bool(arrays) and arrays[-1]() is X)
        arrays.append(weakref.ref(X))
        rows.append(X.copy())
        return batch_of(f)(X)

    observer = Observer()
    quorlane.run(config("real", generations=5, **STEADY), forgetful, batch=True, on_generation=observer)
    assert [len(r) for r in rows] == [POPULATION] + [POPULATION - 1] * 5
    # A new array for the first generation and for the first one of another size;
    # the same object, refilled with each generation's genomes, from then on.
    assert same == [False, False] + [True] * 4
    assert arrays[-1]() is None, "the run kept its array after it returned"
    assert not np.array_equal(rows[1], rows[2])
    for r, generation in zip(rows, observer.generations):
        assert all(row.tolist() in generation[6] for row in r), "a row that isn't a member's genome"

    kept, copies = [], []

    def keeper(X):
        kept.append(X)
        copies.append(X.copy())
        return batch_of(f)(X)

    quorlane.run(config("real", generations=5, **STEADY), keeper, batch=True)
    assert len({id(X) for X in kept}) == len(kept)
    for X, copy in zip(kept, copies):
        assert np.array_equal(X, copy), "an array the fitness kept was written over"

    frozen = []

    def freezer(X):
        frozen.append(X)
        X.flags.writeable = False
        return batch_of(f)(X)

    quorlane.run(config("real", generations=4, **STEADY), freezer, batch=True)
    assert len({id(X) for X in frozen}) == len(frozen)


def test_a_view_of_the_batch_array_keeps_it_from_being_reused():
    f = KINDS["real"][3]
    views, copies = [], []

    def fitness(X):
        views.append(X[0])
        copies.append(X[0].copy())
        return batch_of(f)(X)

    quorlane.run(config("real", generations=4, **STEADY), fitness, batch=True)
    for view, copy in zip(views, copies):
        assert np.array_equal(view, copy)


N = POPULATION
SCORES = np.zeros(N)

# What a batch fitness returns for the first generation of N genomes, and the error.
BATCH_RETURNS = [
    ("an array alone", lambda X: SCORES, TypeError, "'ndarray' object is not an instance of 'tuple'"),
    ("a list", lambda X: [SCORES, None], TypeError, "'list' object is not an instance of 'tuple'"),
    ("three items", lambda X: (SCORES, None, None), ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    ("one item", lambda X: (SCORES,), ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ("one score too few", lambda X: (np.zeros(N - 1), None), ValueError,
     f"the batch fitness function returned {N - 1} scores for {N} genomes"),
    ("one score too many", lambda X: (np.zeros(N + 1), None), ValueError,
     f"the batch fitness function returned {N + 1} scores for {N} genomes"),
    ("one violation too few", lambda X: (SCORES, np.zeros(N - 1)), ValueError,
     f"the batch fitness function returned {N - 1} scores for {N} genomes"),
    ("scores as a list", lambda X: (list(SCORES), None), TypeError, None),
    ("int64 scores", lambda X: (np.zeros(N, dtype=np.int64), None), TypeError, None),
    ("2-D scores", lambda X: (np.zeros((N, 1)), None), TypeError, None),
    ("violations as a list", lambda X: (SCORES, [0.0] * N), TypeError, None),
    ("float32 violations", lambda X: (SCORES, np.zeros(N, dtype=np.float32)), TypeError, None),
]


@pytest.mark.parametrize("why, fitness, error, message", BATCH_RETURNS, ids=[c[0] for c in BATCH_RETURNS])
def test_wrong_batch_returns(why, fitness, error, message):
    calls = []

    def counted(X):
        calls.append(X.shape)
        return fitness(X)

    with pytest.raises(error) as info:
        quorlane.run(config("real"), counted, batch=True)
    if message is not None:
        assert str(info.value) == message
    assert calls == [(N, 4)], "the run went on after the error"


def test_batch_scores_with_violations_nan_and_negative_violations():
    def constrained(X):
        scores = X.sum(axis=1)
        scores[0] = math.nan
        return scores, np.abs(X[:, 0])

    observer = Observer()
    quorlane.run(config("real", generations=1), constrained, batch=True, on_generation=observer)
    values, violations = observer.generations[0][4], observer.generations[0][5]
    genomes = np.array(observer.generations[0][6])
    assert math.isnan(values[0]) and math.isnan(violations[0])
    assert violations[1:] == np.abs(genomes[1:, 0]).tolist()

    with pytest.raises(ValueError) as info:
        quorlane.run(config("real"), lambda X: (X.sum(axis=1), -np.ones(len(X))), batch=True)
    assert str(info.value) == "invalid fitness: a constraint violation can't be negative, got -1"


def test_a_batch_fitness_that_raises():
    calls = []

    def fitness(X):
        calls.append(len(X))
        if len(calls) == 3:
            raise KeyError("third generation")
        return batch_of(KINDS["real"][3])(X)

    with pytest.raises(KeyError, match="third generation"):
        quorlane.run(config("real", generations=10), fitness, batch=True)
    assert len(calls) == 3


def test_with_combined_gradient_the_batch_returns_scores_and_gradients():
    f = KINDS["real"][3]

    def fitness(X):
        return np.array([f(row) for row in X]), 2 * (X - 0.3)

    serial, _ = result_of("real")
    combined = quorlane.run(config("real"), fitness, batch=True, combined_gradient=True)
    assert combined["best_fitness"] == serial["best_fitness"]
    with pytest.raises(ValueError, match=f"the batch fitness function returned 1 scores for {N} genomes"):
        quorlane.run(config("real"), lambda X: (np.zeros(1), None), batch=True, combined_gradient=True)


def test_slow_parallel_calls_come_from_several_threads_and_keep_genome_order():
    f = KINDS["real"][3]
    threads = set()

    def slow(x):
        threads.add(threading.get_ident())
        # Early genomes take longest, so later ones finish first.
        time.sleep(0.002 * max(0.0, x[0] + 5))
        return f(x)

    serial, seen = result_of("real")
    observer = Observer()
    parallel = quorlane.run(config("real"), slow, parallel=True, on_generation=observer)
    assert parallel["best_genome"].tolist() == serial["best_genome"].tolist()
    assert observer.generations == seen.generations
    # The run's thread calls too; pool threads join it once calls prove slow.
    assert len(threads) > 1


def test_a_parallel_fitness_that_raises_stops_the_run():
    calls = []
    lock = threading.Lock()

    def fitness(x):
        with lock:
            calls.append(1)
        if x[0] > 0:
            raise ArithmeticError("positive first gene")
        return KINDS["real"][3](x)

    with pytest.raises(ArithmeticError, match="positive first gene"):
        quorlane.run(config("real", generations=20), fitness, parallel=True)
    assert len(calls) <= N, "calls went on after the generation of the error"


def test_a_large_parallel_generation_matches_the_serial_one():
    # Many more genomes than workers, half of them sleeping so that the workers overlap
    # and finish out of order.
    f = KINDS["real"][3]

    def mixed(x):
        if x[1] > 0:
            time.sleep(0.0005)
        return f(x)

    def run(fitness, **mode):
        observer = Observer()
        result = quorlane.run(config("real", generations=3, population_size=300), fitness, on_generation=observer,
                               **mode)
        return result, observer.generations

    serial = run(f)
    parallel = run(mixed, parallel=True)
    assert parallel[0]["best_genome"].tolist() == serial[0]["best_genome"].tolist()
    assert parallel[1] == serial[1]


def test_a_parallel_generation_raises_the_error_of_its_lowest_genome():
    # The first generation's genomes in their order, as the serial walk meets them.
    order = []
    quorlane.run(config("real", generations=1, population_size=300), lambda x: order.append(x.tolist()) or 0.0)
    position = {tuple(g): i for i, g in enumerate(order)}
    raising = range(140, 160)

    def fitness(x):
        i = position.get(tuple(x.tolist()))
        if i in raising:
            # The lower the genome, the later its error comes: the first error to come
            # is the highest genome's.
            time.sleep(0.002 * (raising.stop - i))
            raise ArithmeticError(f"genome {i}")
        return 0.0

    for mode in ({}, {"parallel": True}):
        with pytest.raises(ArithmeticError, match="^genome 140$"):
            quorlane.run(config("real", generations=1, population_size=300), fitness, **mode)


PARALLEL_RETURNS = [
    ("a str", lambda x: "3.0", TypeError,
     "a fitness function returns a number, None (an invalid solution) or a tuple (score, constraint violation), "
     "not str"),
    ("a tuple of one", lambda x: (1.0,), TypeError,
     "a fitness function's tuple is (score, constraint violation), two numbers, not a tuple of length 1"),
    ("a tuple of a str and an int", lambda x: ("a", 1), TypeError,
     "a fitness function's tuple is (score, constraint violation), two numbers, not (str, int)"),
]


@pytest.mark.parametrize("why, fitness, error, message", PARALLEL_RETURNS, ids=[c[0] for c in PARALLEL_RETURNS])
def test_wrong_returns_on_the_parallel_path(why, fitness, error, message):
    with pytest.raises(error) as info:
        quorlane.run(config("real"), fitness, parallel=True)
    assert str(info.value) == message


def test_an_interrupt_during_a_parallel_generation():
    handle_sigint()
    calls = []
    lock = threading.Lock()

    def fitness(x):
        with lock:
            calls.append(1)
            first = len(calls) == 1
        if first:
            _thread.interrupt_main()
        time.sleep(0.02)
        return KINDS["real"][3](x)

    with pytest.raises(KeyboardInterrupt):
        quorlane.run(config("real", generations=50), fitness, parallel=True)
    assert len(calls) <= N, "calls went on after the interrupt's generation"


def test_nan_from_one_genome_is_an_invalid_member_not_an_error():
    result = quorlane.run(config("real"), lambda x: math.nan if x[0] > 0 else float(x.sum()), parallel=True)
    assert result["stop_reason"] == "generations" and not math.isnan(result["best_fitness"])
