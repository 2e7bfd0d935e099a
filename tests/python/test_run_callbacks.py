import time

import numpy as np
import pytest

import quorlane
from run_support import ALGORITHMS, BOUNDS, Counted, bumpy, config, sphere_problem
from thread_support import counts_during, interrupt_after


class Boom(Exception):
    pass


@pytest.mark.parametrize("name", ALGORITHMS)
@pytest.mark.parametrize("k", [1, 7])
def test_fitness_exception_comes_back_after_k_calls(name, k):
    raised = Boom("on purpose")
    calls = []

    def fitness(x):
        calls.append(1)
        if len(calls) == k:
            raise raised
        return bumpy(x)

    seen = []
    with pytest.raises(Boom) as caught:
        quorlane.run(config(name, {"generations": 50}), fitness, on_generation=lambda *a: seen.append(a) or True)
    assert caught.value is raised and caught.value.__traceback__ is not None
    assert len(calls) == k
    # The generation in which the fitness raised is not reported.
    assert all(args[1] < k for args in seen)


def test_observer_arguments():
    fitness = Counted(bumpy)
    seen = []

    def observe(generation, evaluations, seconds, best, genome, snapshot):
        values = snapshot.values()
        seen.append((generation, evaluations, seconds, best, genome.copy(), values, snapshot.violations(),
                     snapshot.genomes(), len(fitness.values), min(fitness.values)))
        return True

    result = quorlane.run(config("de", {"generations": 5}), fitness, on_generation=observe)
    # The first call reports the evaluated initial population, generation 0.
    assert [s[0] for s in seen] == [0, 1, 2, 3, 4, 5]
    previous = 0.0
    for generation, evaluations, seconds, best, genome, values, violations, genomes, calls, lowest in seen:
        assert evaluations == calls and type(seconds) is float and seconds >= previous
        previous = seconds
        assert best == lowest == bumpy(genome) and genome.shape == (len(BOUNDS),)
        assert values.dtype == np.float64 and values.shape == (16,) and best <= values.min()
        assert violations.tolist() == [0.0] * 16
        assert genomes.shape == (16, len(BOUNDS))
        assert [bumpy(row) for row in genomes] == values.tolist()
    assert seen[-1][3] == result["best_fitness"]
    assert type(seen[0][7]) is np.ndarray and seen[0][5] is not seen[1][5]


@pytest.mark.parametrize("answer", [False, np.False_])
def test_false_ends_the_run_as_aborted(answer):
    calls = []

    def observe(generation, *rest):
        calls.append(generation)
        return answer if generation == 3 else np.True_

    result = quorlane.run(config("pso", {"generations": 10}), bumpy, on_generation=observe)
    assert result["stop_reason"] == "aborted" and result["generations"] == 3
    assert calls == [0, 1, 2, 3]


@pytest.mark.parametrize("answer, message", [
    (None, "'None' is not an instance of 'bool'"),
    (1, "'int' object is not an instance of 'bool'"),
    (0, "'int' object is not an instance of 'bool'"),
    ("yes", "'str' object is not an instance of 'bool'"),
])
def test_answers_that_are_not_truth_values(answer, message):
    calls = []
    with pytest.raises(TypeError) as caught:
        quorlane.run(config("es", {"generations": 10}), bumpy,
                      on_generation=lambda *a: calls.append(a[0]) or answer)
    assert str(caught.value) == message and calls == [0]


def test_observer_exception_comes_back():
    raised = Boom("observer")

    def observe(generation, *rest):
        if generation == 2:
            raise raised
        return True

    with pytest.raises(Boom) as caught:
        quorlane.run(config("cmaes", {"generations": 10}), None, problem=sphere_problem(), on_generation=observe)
    assert caught.value is raised


@pytest.mark.parametrize("source", ["problem", "python"])
def test_interrupt_stops_within_a_second(source):
    kwargs = {"problem": sphere_problem()} if source == "problem" else {}

    def fitness(x):
        time.sleep(0.001)
        return bumpy(x)

    timer, sent = interrupt_after(0.3)
    try:
        with pytest.raises(KeyboardInterrupt):
            quorlane.run(config("ga", {"seconds": 60.0}), fitness, **kwargs)
        assert sent and time.monotonic() - sent[0] < 1.0
    finally:
        timer.cancel()


def test_other_threads_run_meanwhile():
    result, during = counts_during(
        lambda: quorlane.run(config("cmaes", {"seconds": 0.5}), None, problem=sphere_problem()))
    assert result["stop_reason"] in ("time", "converged")
    # Holding the interpreter lock for the whole run would leave the thread nearly idle.
    assert during > 10000
