"""A run's built-in problem: the forms of its description, and its build, which releases
the lock while a large rotation is drawn and stops on Ctrl-C."""

import json
import threading
import time

import pytest

import quorlane
from run_support import config
from thread_support import interrupt_after


def rotated(n, seed=3):
    return json.dumps({"type": "rotated", "problem": {"type": "sphere", "dimensions": n}, "seed": seed})


def run_on(problem, n):
    return quorlane.run(config("de", {"generations": 2}, bounds=[[-5.0, 5.0]] * n), None, problem=problem)


@pytest.mark.parametrize("problem", [
    '{"type": 0, "dimensions": 4}',
    '["sphere", 4]',
    '[0, 4]',
    '{"type": 57, "problem": [0, 4], "seed": 3}',
    '["rotated", {"type": "sphere", "dimensions": 4}, 3]',
])
def test_code_tags_and_arrays_name_the_same_problem(problem):
    named = {"type": "sphere", "dimensions": 4}
    if "57" in problem or "rotated" in problem:
        named = {"type": "rotated", "problem": named, "seed": 3}
    got, expected = run_on(problem, 4), run_on(json.dumps(named), 4)
    assert got["best_fitness"] == expected["best_fitness"]
    assert got["best_genome"].tolist() == expected["best_genome"].tolist()


@pytest.mark.parametrize("problem", ['["sphere"]', '["sphere", 4, 5]', '[98, 4]', '["rotated", ["sphere", 4]]', '[]'])
def test_an_array_of_no_kind_is_refused(problem):
    with pytest.raises(ValueError) as caught:
        run_on(problem, 4)
    assert str(caught.value) == "invalid problem `.`: data did not match any variant of untagged enum Config"


def test_interrupt_stops_a_large_rotation():
    # 4096 genes take well over a minute to rotate; the interrupt must not wait for it.
    timer, sent = interrupt_after(0.5)
    try:
        with pytest.raises(KeyboardInterrupt):
            run_on(rotated(4096), 4096)
        assert sent and time.monotonic() - sent[0] < 2.0
    finally:
        timer.cancel()


def test_other_threads_run_while_it_builds():
    counts = [0]
    done = threading.Event()

    def count():
        while not done.is_set():
            counts[0] += 1
            time.sleep(0.001)

    thread = threading.Thread(target=count)
    thread.start()
    try:
        started = time.monotonic()
        run_on(rotated(1024), 1024)
        elapsed = time.monotonic() - started
    finally:
        done.set()
        thread.join()
    # About one count per millisecond while the lock is free; a held lock allows a few
    # per switch interval at most.
    assert counts[0] > 100 * elapsed

