"""A fitness that calls `run` nests whole runs: a few levels work like any run, and
unbounded nesting raises RecursionError instead of overflowing the stack."""

import os
import subprocess
import sys
import textwrap

import pytest

import quorlane
from run_support import config, sphere

TINY = config({"type": "de", "population_size": 4, "seed": 3}, {"generations": 2}, bounds=[[-1.0, 1.0]])


def test_two_levels_of_nesting_run_to_their_ends():
    inner_results = []

    def outer(x):
        inner_results.append(quorlane.run(TINY, sphere))
        return sphere(x)

    result = quorlane.run(TINY, outer)
    assert result["stop_reason"] == "generations"
    assert result["evaluations"] == len(inner_results) > 0
    for inner in inner_results:
        assert inner["stop_reason"] == "generations"
        assert inner["evaluations"] == result["evaluations"]


# In a child process, so that a stack overflow shows as a failed test instead of
# ending the session. The thread case nests on a stack of a quarter of the default.
ENDLESS = textwrap.dedent("""
    import json, sys, threading
    import quorlane
    cfg = {cfg!r}
    depth = 0
    parallel = sys.argv[1] == "parallel"
    def fitness(x):
        global depth
        depth += 1
        quorlane.run(cfg, fitness, parallel=parallel)
        return 0.0
    def endless():
        try:
            quorlane.run(cfg, fitness, parallel=parallel)
        except RecursionError as e:
            print("RecursionError", depth > 10, "maximum recursion depth exceeded" in str(e))
    if sys.argv[1] == "thread":
        threading.stack_size(2 * 1024 * 1024)
        t = threading.Thread(target=endless)
        t.start()
        t.join()
    else:
        endless()
    print("alive", quorlane.run(cfg, lambda x: 1.0)["stop_reason"])
""")


# "parallel": every level calls its fitness from the pool, which must neither run out
# of workers nor deadlock waiting for nested runs.
@pytest.mark.parametrize("where", ["main", "thread", "parallel"])
def test_endless_nesting_raises_recursion_error(where):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", ENDLESS.format(cfg=TINY), where], capture_output=True, text=True,
                          timeout=120, env=env)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split("\n")[:2] == ["RecursionError True True", "alive generations"]
