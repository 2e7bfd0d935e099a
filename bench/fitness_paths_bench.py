"""The three ways a generation reaches a Python fitness: serial, parallel and batch.

Runs the same seeded genetic algorithm (64 individuals, 30 real genes, 5 generations)
with a fitness that releases the interpreter lock while it works, once serially and once
with parallel=True, and prints the seconds of each and the speed-up, for two fitness
functions: one that sleeps 2 ms (a stand-in for a simulation or an external program)
and one that takes the sine of 500,000 values with NumPy (a ufunc loop over a large
array runs without the lock). Then times 500 generations on the sphere serially and with
batch=True, the batch fitness once looping over the rows and once vectorised. Last, a
cheap fitness that holds the lock for its whole call (a dot product of 30 values), 300
generations serially, with parallel=True, and with a plain thread pool
(concurrent.futures.ThreadPoolExecutor, one thread per processor) mapping the rows of each
generation in a batch fitness: the reference a user would write instead. Checks that the
modes give the same best genome.

    make build
    PYTHONPATH=build/dev/python .venv/bin/python bench/fitness_paths_bench.py
"""

import concurrent.futures
import json
import os
import time

import numpy as np

import quorlane

GENES = 30


def config(generations):
    return json.dumps({
        "genome": {"type": "real", "bounds": [[-5.0, 5.0]] * GENES},
        "algorithm": {"type": "ga", "population_size": 64, "seed": 1, "select": {"type": "tournament", "size": 2},
                      "crossover": {"type": "simulated_binary", "eta": 15},
                      "mutate": {"type": "polynomial", "eta": 20, "count": 3}},
        "objectives": ["minimize"],
        "stop": {"generations": generations},
    })


VALUES = np.random.default_rng(0).standard_normal(500_000)


def sphere(x):
    return float(np.dot(x, x))


def sleeping(x):
    time.sleep(0.002)
    return sphere(x)


def large_ufunc(x):
    # The result is not used, so every mode scores the genome alike.
    np.sin(VALUES)
    return sphere(x)


def vectorised(X):
    return np.einsum("ij,ij->i", X, X), None


def timed(fitness, generations=5, **mode):
    start = time.perf_counter()
    result = quorlane.run(config(generations), fitness, **mode)
    return time.perf_counter() - start, result


def main():
    print(f"{os.cpu_count()} logical processors; GA of 64 x {GENES} genes, 5 generations")
    for name, fitness in (("sleep 2 ms", sleeping), ("sine of 500,000 values", large_ufunc)):
        serial_seconds, serial = timed(fitness)
        parallel_seconds, parallel = timed(fitness, parallel=True)
        assert parallel["best_genome"].tolist() == serial["best_genome"].tolist()
        print(f"{name:26s} serial {serial_seconds:7.3f} s  parallel {parallel_seconds:7.3f} s  "
              f"speed-up {serial_seconds / parallel_seconds:5.2f}x")
    serial_seconds, serial = timed(sphere, 500)
    batch_seconds, batch = timed(lambda X: (np.array([sphere(r) for r in X]), None), 500, batch=True)
    vector_seconds, _ = timed(vectorised, 500, batch=True)
    assert batch["best_genome"].tolist() == serial["best_genome"].tolist()
    print(f"sphere, 500 generations: serial {serial_seconds:.3f} s, batch with a row loop {batch_seconds:.3f} s, "
          f"batch vectorised {vector_seconds:.3f} s ({serial_seconds / vector_seconds:.2f}x)")
    cheap_lock_holding()


def cheap_lock_holding(generations=300):
    # Best of three of each, so that a busy machine hurts no mode more than another.
    def best(fitness, **mode):
        runs = [timed(fitness, generations, **mode) for _ in range(3)]
        return min(r[0] for r in runs), runs[0][1]

    serial_seconds, serial = best(sphere)
    parallel_seconds, parallel = best(sphere, parallel=True)
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        pool_seconds, pooled = best(lambda X: (np.array(list(pool.map(sphere, X))), None), batch=True)
    assert parallel["best_genome"].tolist() == serial["best_genome"].tolist()
    assert pooled["best_genome"].tolist() == serial["best_genome"].tolist()
    print(f"sphere holding the lock, {generations} generations: serial {serial_seconds:.3f} s, "
          f"parallel {parallel_seconds:.3f} s, thread pool {pool_seconds:.3f} s; "
          f"parallel/serial {parallel_seconds / serial_seconds:.2f}, parallel/pool {parallel_seconds / pool_seconds:.2f}")


if __name__ == "__main__":
    main()
