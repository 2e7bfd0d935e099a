"""A `run` still going in a daemon thread when the interpreter exits: the interpreter ends
that thread, and the process exits as usual instead of aborting. Each case runs in its
own process, whose crash would otherwise take the test session with it."""

import os
import subprocess
import sys

import pytest

PROGRAM = """
import json, os, sys, tempfile, threading, time
import numpy as np
import quorlane

mode = sys.argv[1]
config = json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 4},
                     "algorithm": {"type": "de", "population_size": 32, "seed": 1},
                     "objectives": ["minimize"], "stop": {"generations": 10**9}})
started = threading.Event()

def fitness(x):
    started.set()
    return float(x @ x)

def sleeping(x):
    started.set()
    time.sleep(0.001)
    return float(x @ x)

def batch(X):
    started.set()
    return np.einsum("ij,ij->i", X, X), None

def observer(*args):
    started.set()
    return True

runs = {
    "serial": lambda: quorlane.run(config, fitness),
    "batch": lambda: quorlane.run(config, batch, batch=True),
    "parallel": lambda: quorlane.run(config, fitness, parallel=True),
    "parallel, a fitness that releases the lock": lambda: quorlane.run(config, sleeping, parallel=True),
    "on_generation": lambda: quorlane.run(config, None, problem=json.dumps({"type": "sphere", "dimensions": 4}),
                                           on_generation=observer),
    # Work with the lock released on a thread of its own, the calling thread waiting for it.
    "a large rotation's build": lambda: quorlane.run(
        json.dumps({**json.loads(config), "genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 4096}}), None,
        problem=json.dumps({"type": "rotated", "problem": {"type": "sphere", "dimensions": 4096}, "seed": 3})),
    "a large resume file's checksum": lambda: quorlane.run(config, fitness, resume=junk),
}
if "resume" in mode:
    # The magic, then gigabytes of zeros (sparse): read to its end for the checksum.
    folder = tempfile.mkdtemp()
    junk = os.path.join(folder, "junk.ckpt")
    with open(junk, "wb") as out:
        out.write(b"quorlane")
        out.truncate(16 << 30)
threading.Thread(target=runs[mode], daemon=True).start()
if "large" in mode:
    started.set()
started.wait()
time.sleep(0.1)
if "resume" in mode:
    os.unlink(junk)
    os.rmdir(folder)
print("main thread done", flush=True)
"""

MODES = ["serial", "batch", "parallel", "parallel, a fitness that releases the lock", "on_generation",
         "a large rotation's build", "a large resume file's checksum"]


@pytest.mark.parametrize("mode", MODES)
def test_the_process_exits_cleanly_with_a_run_in_a_daemon_thread(mode):
    # A few times each: the thread may be ended at any point of a generation.
    for _ in range(3):
        out = subprocess.run([sys.executable, "-c", PROGRAM, mode], capture_output=True, text=True, timeout=120,
                             env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
        assert (out.returncode, out.stdout) == (0, "main thread done\n"), out.stderr
        assert "terminate called" not in out.stderr and "FATAL" not in out.stderr
        assert "Traceback" not in out.stderr, out.stderr


def test_a_parallel_run_after_the_exit_hooks_ran_early_still_completes():
    # Exit hooks run by hand (as some frameworks do) keep the pool's threads out of
    # Python and close the pool: the run's own thread then does all the work, and no
    # thread is started (a thread that first entered the pool while the process exits
    # would find the threading library's static objects destroyed).
    code = """
import atexit, json, os, threading, time
import quorlane
config = json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 4},
                     "algorithm": {"type": "de", "population_size": 16, "seed": 1},
                     "objectives": ["minimize"], "stop": {"generations": 4}})
def fitness(x):
    time.sleep(0.0002)
    return float(x @ x)
serial = quorlane.run(config, fitness)
atexit._run_exitfuncs()
def threads():
    return len(os.listdir("/proc/self/task")) if os.path.isdir("/proc/self/task") else 0
seen = set()
def watched(x):
    seen.add((threading.get_ident(), threads()))
    return fitness(x)
before = (threading.get_ident(), threads())
parallel = quorlane.run(config, watched, parallel=True)
assert parallel["stop_reason"] == "generations"
assert parallel["best_genome"].tolist() == serial["best_genome"].tolist()
assert seen == {before}, (before, seen)
print("done")
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert (out.returncode, out.stdout) == (0, "done\n"), out.stderr
