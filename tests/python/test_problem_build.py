"""Building a run's problem: the lock is released while a large rotation is drawn, and
Ctrl-C stops the build."""

import json
import os
import signal
import threading
import time

import pytest

import _quorlane
from run_support import config


def rotated(n, seed=3):
    return json.dumps({"type": "rotated", "problem": {"type": "sphere", "dimensions": n}, "seed": seed})


def run_on(problem, n):
    return _quorlane.run(config("de", {"generations": 2}, bounds=[[-5.0, 5.0]] * n), None, problem=problem)


def test_interrupt_stops_a_large_rotation():
    # 4096 genes take well over a minute to rotate; the interrupt must not wait for it.
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.5, send)
    timer.start()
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

