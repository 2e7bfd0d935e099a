"""References without an optimiser: the bare Python loops and a plain thread pool."""

import concurrent.futures
import os

import numpy as np

import functions
from harness import Outcome, stopwatch


def bare_serial(seed, dimensions, generations, population, bound):
    """The trivial fitness called population x generations times on one point each."""
    points = np.random.default_rng(seed).uniform(-bound, bound, size=(population, dimensions))
    rows = list(points)
    f = functions.sum_of_squares

    def go():
        best = float("inf")
        for _ in range(generations):
            for x in rows:
                v = f(x)
                if v < best:
                    best = v
        return best

    seconds, best = stopwatch(go)
    return Outcome(seconds, best, population * generations)


def bare_batch(seed, dimensions, generations, population, bound):
    """The batch form called once per generation on one array of the population."""
    points = np.random.default_rng(seed).uniform(-bound, bound, size=(population, dimensions))
    f = functions.sum_of_squares_batch

    def go():
        best = float("inf")
        for _ in range(generations):
            values, _ = f(points)
            best = min(best, float(values.min()))
        return best

    seconds, best = stopwatch(go)
    return Outcome(seconds, best, population * generations)


def released_serial(seed, dimensions, generations, population, bound):
    """The lock-releasing fitness called population x generations times, one by one."""
    points = list(np.random.default_rng(seed).uniform(-bound, bound, size=(population, dimensions)))

    def go():
        best = float("inf")
        for _ in range(generations):
            best = min(best, min(map(functions.released_work, points)))
        return best

    seconds, best = stopwatch(go)
    return Outcome(seconds, best, population * generations)


def thread_pool(seed, dimensions, generations, population, bound, workers=None):
    """The lock-releasing fitness mapped over a population per generation on a thread
    pool of one thread per core: what plain Python threads reach on this machine."""
    points = list(np.random.default_rng(seed).uniform(-bound, bound, size=(population, dimensions)))
    workers = workers or os.cpu_count()

    def go():
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            best = float("inf")
            for _ in range(generations):
                best = min(best, min(pool.map(functions.released_work, points)))
        return best

    seconds, best = stopwatch(go)
    return Outcome(seconds, best, population * generations)
