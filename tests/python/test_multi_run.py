"""NSGA-II through `run` with Python fitness functions: every genome family, 2 to 6
objectives, serial, batch and parallel evaluation, the result dict, `on_generation`,
determinism and the refusals."""

import json
import math
import os
import subprocess
import sys
import time

import numpy as np
import pytest

import quorlane
from multi_support import FAMILIES, KEYS, Counted, assert_non_dominated, objectives, run, same
from problem_support import never_called, nsga2
from thread_support import counts_during, interrupt_after


def config(family, k=2, population=12, seed=7, stop=None, **algorithm):
    genome, crossover, mutate = FAMILIES[family][:3]
    record = {"type": "nsga2", "population_size": population, "seed": seed,
              "variation": {"crossover": crossover, "mutate": mutate}, **algorithm}
    return json.dumps({"genome": genome, "algorithm": record, "objectives": ["minimize"] * k,
                       "stop": {"generations": 6} if stop is None else stop})


@pytest.mark.parametrize("mode", ["serial", "batch", "parallel"])
@pytest.mark.parametrize("family", FAMILIES)
def test_every_family_and_mode(family, mode):
    k = 3 if family in ("real", "integer") else 2
    fitness = Counted(k, batch=mode == "batch")
    result = run(config(family, k), fitness, mode)
    assert list(result) == KEYS
    dtype, width = FAMILIES[family][3:]
    genomes, values, violations = result["front_genomes"], result["front_objectives"], result["front_violations"]
    n = len(violations)
    assert n >= 1
    assert genomes.dtype == dtype and genomes.shape == (n, width)
    assert values.dtype == np.float64 and values.shape == (n, k)
    assert violations.dtype == np.float64 and violations.tolist() == [0.0] * n
    for array in (genomes, values, violations):
        assert array.flags.c_contiguous and array.flags.writeable and array.flags.owndata
    assert values.tolist() == [objectives(row, k) for row in genomes]
    assert_non_dominated(values)
    assert len({row.tobytes() for row in genomes}) == n
    assert result["evaluations"] == fitness.genomes
    assert result["generations"] == 6 and result["stop_reason"] == "generations"
    assert type(result["seconds"]) is float and result["seconds"] >= 0
    if family == "permutation":
        assert all(sorted(row) == list(range(6)) for row in genomes)
    if family == "adaptive_real":
        assert np.all((genomes >= 0) & (genomes <= 1))


@pytest.mark.parametrize("family", FAMILIES)
def test_serial_batch_and_parallel_give_one_dict(family):
    text = config(family, 2, stop={"generations": 8})
    serial = run(text, Counted(2))
    same(serial, run(text, Counted(2, batch=True), "batch"))
    same(serial, run(text, Counted(2), "parallel"))
    same(serial, run(text, Counted(2)))


def test_one_seed_one_front_across_processes():
    text = config("real", 3, stop={"generations": 10})
    script = (
        "import sys, json, hashlib, quorlane\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "from multi_support import objectives\n"
        "r = quorlane.run(sys.argv[2], lambda x: objectives(x, 3))\n"
        "print(json.dumps([hashlib.sha256(r[k].tobytes()).hexdigest() for k in "
        "('front_genomes', 'front_objectives', 'front_violations')] + [r['generations'], r['evaluations']]))\n")
    here = os.path.dirname(os.path.abspath(__file__))
    outputs = [subprocess.run([sys.executable, "-c", script, here, text], capture_output=True, text=True,
                              check=True, env=os.environ).stdout for _ in range(2)]
    assert outputs[0] == outputs[1] and outputs[0]


def zdt1_batch(x):
    f1 = x[:, 0]
    g = 1.0 + 9.0 * x[:, 1:].sum(axis=1) / (x.shape[1] - 1)
    return np.stack([f1, g * (1.0 - np.sqrt(f1 / g))], axis=1), None


def hypervolume_2d(points, reference):
    inside = sorted((float(a), float(b)) for a, b in points if a < reference[0] and b < reference[1])
    volume, ceiling = 0.0, reference[1]
    for a, b in inside:
        if b < ceiling:
            volume += (reference[0] - a) * (ceiling - b)
            ceiling = b
    return volume


def test_zdt1_reaches_its_hypervolume():
    result = quorlane.run(real_config(30, 2), zdt1_batch, batch=True)
    assert result["evaluations"] == 100 * 251
    assert hypervolume_2d(result["front_objectives"], (1.1, 1.1)) >= 0.86


def dtlz2(x, k):
    """DTLZ2 with its distance term g over the last variables."""
    g = sum((v - 0.5) ** 2 for v in x[k - 1:])
    out = []
    for i in range(k):
        f = 1.0 + g
        for v in x[:k - 1 - i]:
            f *= np.cos(v * np.pi / 2)
        if i > 0:
            f *= np.sin(x[k - 1 - i] * np.pi / 2)
        out.append(float(f))
    return out


@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
def test_dtlz2_for_every_objective_count(k):
    n = k + 9
    result = quorlane.run(real_config(n, k, population=40, generations=20, seed=k), lambda x: dtlz2(x, k))
    values = result["front_objectives"]
    assert values.shape[1] == k and result["front_genomes"].shape[1] == n
    assert values.tolist() == [dtlz2(row, k) for row in result["front_genomes"]]
    assert_non_dominated(values)
    # Every point lies on or outside the unit sphere, the front of DTLZ2.
    assert np.all((values ** 2).sum(axis=1) >= 1 - 1e-12)


def test_maximized_objectives_keep_their_sign():
    text = json.loads(config("real", 2))
    text["objectives"] = ["maximize", "minimize"]
    result = quorlane.run(json.dumps(text), lambda x: [float(x[0]), float(x[1])])
    values = result["front_objectives"]
    # Maximising x0 and minimising x1: the front is the genome with x0 largest and x1 smallest.
    assert values.tolist() == [[float(g[0]), float(g[1])] for g in result["front_genomes"]]
    assert_non_dominated(values * np.array([-1.0, 1.0]))


def test_observer_arguments():
    seen = []
    k = 3

    def observe(*args):
        generation, evaluations, seconds, front_size, population, front = args
        seen.append((generation, evaluations, seconds, front_size, population.values(), population.violations(),
                     population.genomes(), front.values(), front.violations(), front.genomes()))
        return True

    fitness = Counted(k)
    result = quorlane.run(config("real", k, population=10, stop={"generations": 4}), fitness, on_generation=observe)
    assert [s[0] for s in seen] == [0, 1, 2, 3, 4]
    assert seen[-1][1] == result["evaluations"] == fitness.genomes
    for generation, evaluations, seconds, size, values, violations, genomes, fvalues, fviolations, fgenomes in seen:
        assert type(seconds) is float and type(size) is int
        assert values.shape == (10, k) and violations.shape == (10,) and genomes.shape == (10, 5)
        assert values.tolist() == [objectives(row, k) for row in genomes]
        assert fvalues.shape == (size, k) and fviolations.shape == (size,) and fgenomes is None
        assert_non_dominated(fvalues)
    assert np.array_equal(seen[-1][7], result["front_objectives"])


def test_invalid_members_are_nan():
    def fitness(x):
        return None if x[0] > 0.5 else [float(x[0]), float(1 - x[0])]

    rows = []

    def observe(generation, evaluations, seconds, size, population, front):
        rows.append((population.values(), population.violations(), population.genomes()))
        return True

    result = quorlane.run(config("real", 2, population=20, stop={"generations": 1}), fitness, on_generation=observe)
    values, violations, genomes = rows[0]
    invalid = genomes[:, 0] > 0.5
    assert invalid.any() and (~invalid).any()
    assert np.isnan(values[invalid]).all() and np.isnan(violations[invalid]).all()
    assert not np.isnan(values[~invalid]).any() and (violations[~invalid] == 0).all()
    assert result["stop_reason"] == "generations"


def test_none_gives_invalid_solutions_and_a_normal_dict():
    result = quorlane.run(config("integer", 2), lambda x: None)
    assert list(result) == KEYS and result["stop_reason"] == "generations"
    values = result["front_objectives"]
    assert values.shape[1] == 2 and np.isnan(values).all() and np.isnan(result["front_violations"]).all()


@pytest.mark.parametrize("answer", [False, np.False_])
def test_false_ends_the_run_as_aborted(answer):
    calls = []

    def observe(generation, *rest):
        calls.append(generation)
        return answer if generation == 3 else True

    result = quorlane.run(config("binary", 2, stop={"generations": 10}), Counted(2), on_generation=observe)
    assert list(result) == KEYS
    assert result["stop_reason"] == "aborted" and result["generations"] == 3 and calls == [0, 1, 2, 3]


class Boom(Exception):
    pass


@pytest.mark.parametrize("mode", ["serial", "batch", "parallel"])
@pytest.mark.parametrize("k", [1, 7, 30])
def test_fitness_exception_comes_back_after_k_calls(mode, k):
    raised = Boom("on purpose")
    calls = []

    def fitness(x):
        calls.append(1)
        if len(calls) == k:
            raise raised
        if mode == "batch":
            return np.array([objectives(row, 2) for row in x]), None
        return objectives(x, 2)

    with pytest.raises(Boom) as caught:
        run(config("permutation", 2, stop={"generations": 50}), fitness, mode)
    assert caught.value is raised and caught.value.__traceback__ is not None
    assert len(calls) == k


@pytest.mark.parametrize("k", [1, 3])
def test_observer_exception_comes_back_after_k_calls(k):
    raised = Boom("observer")
    calls = []

    def observe(*args):
        calls.append(args[0])
        if len(calls) == k:
            raise raised
        return True

    with pytest.raises(Boom) as caught:
        quorlane.run(config("adaptive_real", 2, stop={"generations": 20}), Counted(2), on_generation=observe)
    assert caught.value is raised and len(calls) == k


@pytest.mark.parametrize("mode", ["serial", "parallel"])
def test_interrupt_stops_within_a_second(mode):
    def fitness(x):
        time.sleep(0.001)
        return objectives(x, 2)

    timer, sent = interrupt_after(0.3)
    try:
        with pytest.raises(KeyboardInterrupt):
            run(config("real", 2, stop={"seconds": 60.0}), fitness, mode)
        assert sent and time.monotonic() - sent[0] < 1.0
    finally:
        timer.cancel()


def test_other_threads_run_meanwhile():
    result, during = counts_during(
        lambda: quorlane.run(config("real", 2, stop={"seconds": 0.5}), zdt1_batch, batch=True))
    assert result["stop_reason"] == "time"
    assert during > 10000


def test_hooks_of_single_objective_runs_are_accepted_and_never_called():
    called = []
    result = quorlane.run(config("real", 2), Counted(2), control=lambda *a: called.append("control"),
                           gradient=lambda x: called.append("gradient"), on_stage=lambda *a: called.append("stage"),
                           on_stage_finished=lambda *a: called.append("finished"), constraints=2)
    assert list(result) == KEYS and called == []


def refusal(text, fitness=None, **kwargs):
    calls = []

    def counted(x):
        calls.append(1)
        return objectives(x, 2)

    with pytest.raises(ValueError) as caught:
        quorlane.run(text, fitness or counted, **kwargs)
    assert calls == []
    return str(caught.value)


def edited(family="real", k=2, stop=None, **changes):
    record = json.loads(config(family, k, stop=stop))
    for key, value in changes.items():
        if key in ("crossover_rate", "mutation_rate", "crossover", "mutate"):
            record["algorithm"]["variation"][key] = value
        else:
            record["algorithm"][key] = value
    return json.dumps(record)


@pytest.fixture
def resume_file(tmp_path):
    path = tmp_path / "saved.ckpt"
    path.write_bytes(b"not a checkpoint")
    return str(path)


REFUSALS = [
    (edited(k=0), {}, "multi-objective algorithms take 2 to 6 objectives, not 0"),
    (edited(k=1), {}, "multi-objective algorithms take 2 to 6 objectives, not 1"),
    (edited(k=7), {}, "multi-objective algorithms take 2 to 6 objectives, not 7"),
    (edited("permutation", k=1), {}, "multi-objective algorithms take 2 to 6 objectives, not 1"),
    (edited("adaptive_real", k=7), {}, "multi-objective algorithms take 2 to 6 objectives, not 7"),
    (edited("binary", k=7, crossover={"type": "order"}), {},
     "OrderCrossover doesn't work with binary genomes; use UniformCrossover, PointCrossover or NoCrossover"),
    (edited("binary", k=1, mutate={"type": "swap", "count": 1}), {},
     "SwapMutation doesn't work with binary genomes; use BitFlip"),
    (edited(k=7, initial_genomes=[]), {}, "multi-objective algorithms take 2 to 6 objectives, not 7"),
    (edited(initial_genomes=[]), {}, "initial_genomes are the trees of a ql.gp.Gp genome"),
    (edited("permutation", initial_genomes=[]), {}, "initial_genomes are the trees of a ql.gp.Gp genome"),
    (edited(initial_genomes=[], population_size=1), {}, "initial_genomes are the trees of a ql.gp.Gp genome"),
    (edited(population_size=1), {}, "invalid setting `population_size`: NSGA-II needs at least 2 individuals, got 1"),
    (edited("integer", population_size=16777217), {},
     "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"),
    (edited(crossover_rate=1.5), {}, "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"),
    (edited(crossover_rate=0.0, mutation_rate=0.0), {},
     "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a copy "
     "of a parent"),
    (edited("permutation", crossover={"type": "none"}, mutation_rate=0.0), {},
     "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
     "every child would be a copy of a parent"),
    (edited(population_size=1, stop={"target": 1.0}), {},
     "invalid setting `population_size`: NSGA-II needs at least 2 individuals, got 1"),
    (edited(stop={"target": 1.0}), {}, "`target` needs a single objective"),
    (edited(stop={"target": 1.0, "generations": 5}), {"resume": True}, "`target` needs a single objective"),
    (edited(stop={}), {}, "a run needs a stop condition: generations, evaluations, target, time or stagnation"),
    (edited(stop={"stagnation": 0}), {}, "`stagnation` must be at least 1 generation"),
    (edited(), {"resume": True}, "can't resume from {resume}: checkpoint: not a quorlane checkpoint"),
    (edited(), {"resume": True, "checkpoint": "x.ckpt", "checkpoint_every": 1},
     "can't resume from {resume}: checkpoint: not a quorlane checkpoint"),
    (edited(), {"checkpoint": "x.ckpt", "checkpoint_every": 0},
     "invalid setting `checkpoint_every`: must be at least 1 generation"),
]


@pytest.mark.parametrize("text, kwargs, message", REFUSALS)
def test_refusals(text, kwargs, message, resume_file, tmp_path):
    if kwargs.get("resume"):
        kwargs = dict(kwargs, resume=resume_file)
    if "checkpoint" in kwargs:
        kwargs = dict(kwargs, checkpoint=str(tmp_path / kwargs["checkpoint"]))
    assert refusal(text, **kwargs) == message.replace("{resume}", str(kwargs.get("resume")))
    assert not (tmp_path / "x.ckpt").exists()


def test_initial_genomes_null_runs():
    assert list(quorlane.run(edited(initial_genomes=None), Counted(2))) == KEYS


# (K, what the fitness returns, exception type, message)
RETURNS = [
    (2, (1.0, 2.0, 3.0), ValueError, "the fitness function returned 3 scores, for 2 objectives"),
    (3, (1.0, 2.0), ValueError, "the fitness function returned 2 scores, for 3 objectives"),
    (2, ([1.0, 2.0, 3.0], 0.5), ValueError, "the fitness function returned 3 scores, for 2 objectives"),
    (2, [[1.0, 2.0], 0.5], TypeError,
     "a multi-objective fitness function returns a sequence of 2 numbers, None (an invalid solution) or a tuple "
     "(scores, constraint violation), not list"),
    (2, ([1.0, 2.0], None), TypeError,
     "a multi-objective fitness function's tuple is (scores, constraint violation), the violation a number, not "
     "(list, NoneType)"),
    (2, ("ab", "cd"), TypeError,
     "a multi-objective fitness function's tuple is (scores, constraint violation), the violation a number, not "
     "(str, str)"),
    (2, ("ab", 0.5), TypeError,
     "a multi-objective fitness function returns a sequence of 2 numbers, None (an invalid solution) or a tuple "
     "(scores, constraint violation), not str"),
    (2, "1,2", TypeError,
     "a multi-objective fitness function returns a sequence of 2 numbers, None (an invalid solution) or a tuple "
     "(scores, constraint violation), not str"),
    (4, 7.5, TypeError,
     "a multi-objective fitness function returns a sequence of 4 numbers, None (an invalid solution) or a tuple "
     "(scores, constraint violation), not float"),
    (2, {"a": 1}, TypeError,
     "a multi-objective fitness function returns a sequence of 2 numbers, None (an invalid solution) or a tuple "
     "(scores, constraint violation), not dict"),
    (2, ([1.0, 2.0], -1.0), ValueError, "invalid fitness: a constraint violation can't be negative, got -1"),
]


@pytest.mark.parametrize("mode", ["serial", "parallel"])
@pytest.mark.parametrize("k, returned, error, message", RETURNS)
def test_return_values(mode, k, returned, error, message):
    calls = []

    def fitness(x):
        calls.append(1)
        return returned

    with pytest.raises(error) as caught:
        run(config("real", k), fitness, mode)
    assert str(caught.value) == message
    if error is TypeError:
        assert isinstance(caught.value.__cause__, TypeError)
    if message.startswith("invalid fitness"):
        assert len(calls) == 12
    elif mode == "serial":
        assert len(calls) == 1


def test_overflow_is_raised_unchanged():
    with pytest.raises(OverflowError):
        quorlane.run(config("real", 2), lambda x: (10 ** 400, 0.5))


def test_numbers_in_any_sequence():
    result = quorlane.run(config("real", 3), lambda x: np.array([x[0], x[1], x[2]]))
    assert result["front_objectives"].tolist() == result["front_genomes"][:, :3].tolist()
    result = quorlane.run(config("real", 3), lambda x: range(3))
    assert result["front_objectives"].tolist() == [[0.0, 1.0, 2.0]] * len(result["front_violations"])


def test_violations_reach_the_front():
    result = quorlane.run(config("real", 2), lambda x: ([float(x[0]), float(1 - x[0])], float(x[1])))
    assert result["front_violations"].tolist() == result["front_genomes"][:, 1].tolist()


BATCH_RETURNS = [
    (lambda n, k: np.zeros((n, k)), TypeError, "'ndarray' object is not an instance of 'tuple'"),
    (lambda n, k: None, TypeError, "'None' is not an instance of 'tuple'"),
    (lambda n, k: (np.zeros((n, k)),), ValueError, "expected tuple of length 2, but got tuple of length 1"),
    (lambda n, k: (np.zeros((n + 1, k)), None), ValueError, "the batch fitness function returned 13 scores for 12 genomes"),
    (lambda n, k: (np.zeros((n, k + 1)), None), ValueError,
     "the batch fitness function returned 3 scores per genome, for 2 objectives"),
    (lambda n, k: (np.zeros((n + 1, k + 1)), None), ValueError,
     "the batch fitness function returned 13 scores for 12 genomes"),
    (lambda n, k: (np.zeros((n, k)), np.zeros(n - 1)), ValueError,
     "the batch fitness function returned 11 scores for 12 genomes"),
    (lambda n, k: (np.zeros((n, k), dtype=np.int64), None), TypeError, None),
    (lambda n, k: (np.zeros((n, k)), np.full(n, -1.0)), ValueError,
     "invalid fitness: a constraint violation can't be negative, got -1"),
]


@pytest.mark.parametrize("make, error, message", BATCH_RETURNS)
def test_batch_return_values(make, error, message):
    with pytest.raises(error) as caught:
        quorlane.run(config("real", 2), lambda x: make(len(x), 2), batch=True)
    if message is not None:
        assert str(caught.value) == message


def test_batch_reads_arrays_through_their_strides():
    def fortran(x):
        values = np.asfortranarray(np.array([objectives(row, 2) for row in x]))
        return values, np.zeros(2 * len(x))[::-2]

    same(quorlane.run(config("real", 2), fortran, batch=True), quorlane.run(config("real", 2), Counted(2)))


# The built-in problems.

def zdt1_in_order(x):
    """ZDT1 with the built-in problem's order of operations: the tail summed left to
    right from -0.0, then g, then f2."""
    tail = -0.0
    for v in x[1:]:
        tail = tail + float(v)
    g = (tail / (len(x) - 1)) * 9.0 + 1.0
    f1 = float(x[0])
    return [f1, (1.0 - math.sqrt(f1 / g)) * g]


def real_config(n, k, population=100, generations=250, seed=1):
    return nsga2([[0.0, 1.0]] * n, population, generations, seed, objectives=k)


ZDT1 = json.dumps({"type": "zdt1", "variables": 30})


def test_builtin_zdt1_reaches_its_hypervolume():
    result = quorlane.run(real_config(30, 2), never_called, problem=ZDT1)
    assert list(result) == KEYS and result["evaluations"] == 100 * 251
    values = result["front_objectives"]
    assert values.tolist() == [zdt1_in_order(row) for row in result["front_genomes"]]
    assert np.array_equal(values, quorlane.evaluate(ZDT1, result["front_genomes"]))
    assert_non_dominated(values)
    assert hypervolume_2d(values, (1.1, 1.1)) >= 0.86
    assert quorlane.indicator("hypervolume", values, np.array([[1.1, 1.1]]), ["minimize"] * 2) >= 0.86


@pytest.mark.parametrize("mode", ["serial", "batch", "parallel"])
def test_python_zdt1_in_the_problems_order_gives_the_builtin_front(mode):
    text = real_config(30, 2, population=40, generations=30)
    builtin = quorlane.run(text, None, problem=ZDT1)
    same(builtin, quorlane.run(text, None, problem=ZDT1, parallel=True))
    if mode == "batch":
        fitness = lambda x: (np.array([zdt1_in_order(row) for row in x]), None)  # noqa: E731
    else:
        fitness = zdt1_in_order
    same(builtin, run(text, fitness, mode))


def dtlz2_reference(x, k):
    g = sum((v - 0.5) ** 2 for v in x[k - 1:])
    out = []
    for i in range(k):
        f = 1.0 + g
        for v in x[:k - 1 - i]:
            f *= math.cos(v * math.pi / 2)
        if i > 0:
            f *= math.sin(x[k - 1 - i] * math.pi / 2)
        out.append(f)
    return out


@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
def test_builtin_dtlz2_for_every_objective_count(k, parallel):
    n = k + 9
    result = quorlane.run(real_config(n, k, population=40, generations=15, seed=k), never_called,
                           problem=json.dumps({"type": "dtlz2", "objectives": k}), parallel=parallel)
    values = result["front_objectives"]
    assert values.shape[1] == k and result["front_genomes"].shape[1] == n
    np.testing.assert_allclose(values, [dtlz2_reference(row, k) for row in result["front_genomes"]],
                               rtol=1e-13, atol=1e-15)
    problem = json.dumps({"type": "dtlz2", "objectives": k})
    assert np.array_equal(values, quorlane.evaluate(problem, result["front_genomes"]))
    assert_non_dominated(values)
    assert result["evaluations"] == 40 * 16


def zdt5_reference(bits):
    """ZDT5 on 30 + 10 x 5 bits: f1 = 1 + u(x1), f2 = g / f1 with v(u) = 2 + u below 5."""
    bits = [bool(b) for b in bits]
    f1 = 1.0 + sum(bits[:30])
    g = 0.0
    for i in range(10):
        u = sum(bits[30 + 5 * i:35 + 5 * i])
        g += 2.0 + u if u < 5 else 1.0
    return [f1, g / f1]


def test_builtin_zdt5_on_bit_strings():
    text = json.dumps({
        "genome": {"type": "binary", "length": 80},
        "algorithm": {"type": "nsga2", "population_size": 40, "seed": 3,
                      "variation": {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "rate": 0.02}}},
        "objectives": ["minimize", "minimize"], "stop": {"generations": 40}})
    problem = json.dumps({"type": "zdt5", "first_bits": 30, "substrings": 10})
    result = quorlane.run(text, never_called, problem=problem)
    genomes, values = result["front_genomes"], result["front_objectives"]
    assert genomes.dtype == np.bool_ and genomes.shape == (len(values), 80)
    assert values.tolist() == [zdt5_reference(row) for row in genomes]
    assert np.array_equal(values, quorlane.evaluate(problem, genomes.astype(np.float64)))
    assert_non_dominated(values)
    same(result, quorlane.run(text, never_called, problem=problem, parallel=True))
    python = quorlane.run(text, zdt5_reference)
    same(result, python)


def test_builtin_problem_with_the_observer():
    seen = []

    def observe(generation, evaluations, seconds, size, population, front):
        seen.append((generation, size, front.values().shape))
        return generation < 2

    result = quorlane.run(real_config(30, 2, population=20, generations=10), never_called, problem=ZDT1,
                           on_generation=observe)
    assert [s[0] for s in seen] == [0, 1, 2] and all(shape == (size, 2) for _, size, shape in seen)
    assert result["stop_reason"] == "aborted" and result["generations"] == 2


def test_builtin_problem_refusals(resume_file):
    three = json.dumps({"type": "dtlz2", "objectives": 3})
    assert refusal(real_config(12, 2), problem=three) == "DTLZ2 has 3 objectives, but the algorithm has 2"
    assert refusal(real_config(12, 3, generations=5).replace('"generations": 5', '"target": 0.5'),
                   problem=three) == "`target` needs a single objective"
    assert (refusal(real_config(12, 3), problem=three, resume=resume_file) ==
            f"can't resume from {resume_file}: checkpoint: not a quorlane checkpoint")


def test_omitted_variation_settings_take_their_defaults():
    written = json.loads(config("integer", 2, stop={"generations": 10}))
    written["algorithm"]["variation"].update(crossover_rate=0.9, mutation_rate=1.0, eliminate_duplicates=True)
    same(quorlane.run(json.dumps(written), Counted(2)),
         quorlane.run(config("integer", 2, stop={"generations": 10}), Counted(2)))
    written["algorithm"]["variation"]["crossover_rate"] = 0.5
    other = quorlane.run(json.dumps(written), Counted(2))
    plain = quorlane.run(config("integer", 2, stop={"generations": 10}), Counted(2))
    assert (other["evaluations"], other["front_genomes"].tobytes()) != \
        (plain["evaluations"], plain["front_genomes"].tobytes())


def test_front_example_runs(tmp_path):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "nsga2_front.py")
    picture = tmp_path / "front.png"
    done = subprocess.run([sys.executable, script, str(picture)], capture_output=True, text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("ZDT1: ")
    volume = float(done.stdout.split("hypervolume ")[1].split()[0])
    assert volume >= 0.86
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert "matplotlib is not installed" in done.stdout and not picture.exists()
    else:
        assert picture.stat().st_size > 0
