"""Case dask: a generation evaluated on a Dask LocalCluster of worker processes
(examples/dask_batch.py) against the same run with a serial fitness.

The fitness sleeps 50 ms per genome (a simulation that does not use this process); DE with
a population of 64 for 20 generations (21 rounds of 64 evaluations with the initial
population). The Dask side splits each generation into one chunk per worker. Reported:
the speed-up over serial (target: at least 0.7 x the number of workers), the
per-generation overhead of the Dask round trip (the Dask time less the serial time shared
out over the workers, per round), and the round trip alone, measured with a fitness that
does no work.

    python bench/dask_bench.py [--workers 4] [--generations 20]
"""

import argparse
import json
import os
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

TITLE = "# Benchmark results: Dask"
SLEEP = 0.05
POPULATION = 64
GENERATIONS = 20
WORKERS = 4
TARGET = 0.7


def sleepy(x):
    time.sleep(SLEEP)
    return float(np.sum(x * x))


def sleepy_rows(genomes):
    return np.array([sleepy(x) for x in genomes])


def idle_rows(genomes):
    return np.sum(genomes * genomes, axis=1)


def _config(generations):
    return json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 10},
                       "algorithm": {"type": "de", "population_size": POPULATION, "seed": 7},
                       "objectives": ["minimize"], "stop": {"generations": generations}})


def _dask_batch():
    sys.path.insert(0, os.path.join(HERE, "..", "examples"))
    try:
        from dask_batch import DaskBatch
    finally:
        sys.path.pop(0)
    return DaskBatch


def _plain(result):
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in result.items() if k != "seconds"}


def measure(workers=WORKERS, generations=GENERATIONS):
    """A dict of the figures, or {"unavailable": why}."""
    try:
        import quorlane
        from dask.distributed import Client, LocalCluster
    except ImportError as error:
        return {"unavailable": f"needs dask, distributed and the module ({error})"}
    import dask
    import distributed

    text = _config(generations)
    rounds = generations + 1
    started = time.perf_counter()
    serial = quorlane.run(text, sleepy)
    serial_seconds = time.perf_counter() - started

    DaskBatch = _dask_batch()
    # The workers import this module by name for its fitness (they start with this
    # process's sys.path, bench/ included).
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=40) as cluster, \
            Client(cluster) as client:
        client.wait_for_workers(workers)
        sys.path.insert(0, HERE)
        import dask_bench
        # Warm-up: the workers import this module and NumPy once.
        quorlane.run(_config(1), DaskBatch(client, dask_bench.idle_rows), batch=True)
        started = time.perf_counter()
        on_dask = quorlane.run(text, DaskBatch(client, dask_bench.sleepy_rows), batch=True)
        dask_seconds = time.perf_counter() - started
        started = time.perf_counter()
        quorlane.run(text, DaskBatch(client, dask_bench.idle_rows), batch=True)
        idle_seconds = time.perf_counter() - started

    same = _plain(serial) == _plain(on_dask)
    speed_up = serial_seconds / dask_seconds
    return {
        "workers": workers, "generations": generations, "population": POPULATION, "rounds": rounds,
        "serial_seconds": serial_seconds, "dask_seconds": dask_seconds, "speed_up": speed_up,
        "target": TARGET * workers, "met": speed_up >= TARGET * workers,
        "overhead_ms": 1000.0 * (dask_seconds - serial_seconds / workers) / rounds,
        "round_trip_ms": 1000.0 * idle_seconds / rounds, "same_result": same,
        "versions": f"dask {dask.__version__}, distributed {distributed.__version__}",
    }


def text(figures):
    if "unavailable" in figures:
        return "dask: not available: " + figures["unavailable"]
    f = figures
    return (f"dask: {f['workers']} worker processes, DE population {f['population']}, {f['generations']} generations, "
            f"{SLEEP * 1000:.0f} ms per genome\n"
            f"  serial {f['serial_seconds']:.2f} s, Dask {f['dask_seconds']:.2f} s: speed-up {f['speed_up']:.2f} "
            f"(target {f['target']:.1f}: {'met' if f['met'] else 'NOT met'}); same result: {f['same_result']}\n"
            f"  overhead per generation {f['overhead_ms']:.1f} ms; round trip alone (no work) "
            f"{f['round_trip_ms']:.1f} ms per generation")


def markdown(figures, started, load_before, load_after, machine):
    lines = [TITLE, "",
             "Written by `make bench` (bench/run_all.py, case dask; bench/dask_bench.py); the last run of the "
             "case replaces this part.", "",
             f"- date: {started:%Y-%m-%d %H:%M %Z}", f"- machine: {machine}",
             f"- load average (1, 5, 15 min): {load_before} before, {load_after} after"]
    if "unavailable" in figures:
        return "\n".join(lines + ["", "Not available: " + figures["unavailable"], ""])
    f = figures
    lines += [
        f"- {f['versions']}; a LocalCluster of {f['workers']} worker processes of one thread each",
        "",
        f"DE, population {f['population']}, {f['generations']} generations ({f['rounds']} rounds of "
        f"{f['population']} evaluations), a fitness that sleeps {SLEEP * 1000:.0f} ms per genome; "
        f"the Dask side sends one chunk per worker (examples/dask_batch.py).",
        "",
        "| Serial (s) | Dask (s) | Speed-up | Target | Overhead per generation (ms) | Round trip alone (ms) | Same result |",
        "|---|---|---|---|---|---|---|",
        f"| {f['serial_seconds']:.2f} | {f['dask_seconds']:.2f} | {f['speed_up']:.2f} | "
        f"{'≥'} {f['target']:.1f} ({'met' if f['met'] else 'not met'}) | {f['overhead_ms']:.1f} | "
        f"{f['round_trip_ms']:.1f} | {'yes' if f['same_result'] else 'NO'} |",
        "",
        "- Overhead per generation: the Dask time less the serial time shared out over the workers, "
        "divided by the rounds; the round trip alone is the same run with a fitness that does no work "
        "(sending the chunks, scheduling, gathering the scores).",
        "",
    ]
    return "\n".join(lines)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--workers", type=int, default=WORKERS)
    parser.add_argument("--generations", type=int, default=GENERATIONS)
    arguments = parser.parse_args()
    print(text(measure(arguments.workers, arguments.generations)))
