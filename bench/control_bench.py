"""Overhead of a `control` callable that does nothing: the same runs with and without it.

The algorithm is lent to the handle by address for each call, never copied, so the cost
per generation is one Python call (plus the snapshot that `on_generation` would build too)
and must not grow with the population. Reported per case: median seconds per generation
without and with the no-op control, and their ratio (goal: below 1.02).

    python bench/control_bench.py [--repeats 5]
"""

import argparse
import json
import statistics
import time

import _quorlane

CASES = {
    "GA, 1,000 individuals of 1,000 genes": (
        {"type": "ga", "population_size": 1000, "seed": 1, "select": {"type": "tournament", "size": 2},
         "crossover": {"type": "simulated_binary", "eta": 15.0},
         "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.001}},
        1000, 20),
    "CMA-ES, 100 dimensions": ({"type": "cmaes", "seed": 1}, 100, 300),
}


def seconds_per_generation(algorithm, genes, generations, control):
    config = json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * genes}, "algorithm": algorithm,
                         "objectives": ["minimize"], "stop": {"generations": generations}})
    problem = json.dumps({"type": "sphere", "dimensions": genes})
    start = time.perf_counter()
    result = _quorlane.run(config, None, problem=problem, control=control)
    return (time.perf_counter() - start) / max(1, result["generations"])


def measure(repeats=5):
    def noop(*args):
        return None

    rows = []
    for name, (algorithm, genes, generations) in CASES.items():
        plain, controlled = [], []
        for _ in range(repeats):  # interleaved, so that drift of the machine hits both sides
            plain.append(seconds_per_generation(algorithm, genes, generations, None))
            controlled.append(seconds_per_generation(algorithm, genes, generations, noop))
        without, with_ = statistics.median(plain), statistics.median(controlled)
        rows.append((name, without, with_, with_ / without))
    return rows


def text(rows):
    lines = ["| case | s/generation without | with no-op control | ratio |", "|---|---|---|---|"]
    lines += [f"| {name} | {a:.6f} | {b:.6f} | {r:.3f} |" for name, a, b, r in rows]
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args(argv)
    print(text(measure(args.repeats)))


if __name__ == "__main__":
    main()
