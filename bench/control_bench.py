"""Overhead of a `control` callable that does nothing: the same runs with and without it.

The algorithm is lent to the handle by address for each call, never copied, so the cost
per generation is one Python call plus its arguments, the same snapshot and best genome
that `on_generation` gets; the lending itself does not grow with the population. Reported
per case: median seconds per generation without a callback, with the no-op control and,
for reference, with a no-op `on_generation` (the same arguments without the lending); the
ratio is the control's over none (goal: below 1.02).

    python bench/control_bench.py [--repeats 5]
"""

import argparse
import json
import statistics
import time

import quorlane

CASES = {
    "GA, 100 individuals of 1,000 genes": (
        {"type": "ga", "population_size": 100, "seed": 1, "select": {"type": "tournament", "size": 2},
         "crossover": {"type": "simulated_binary", "eta": 15.0},
         "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.001}},
        1000, 100),
    "GA, 1,000 individuals of 1,000 genes": (
        {"type": "ga", "population_size": 1000, "seed": 1, "select": {"type": "tournament", "size": 2},
         "crossover": {"type": "simulated_binary", "eta": 15.0},
         "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.001}},
        1000, 20),
    "CMA-ES, 100 dimensions": ({"type": "cmaes", "seed": 1}, 100, 300),
}


def seconds_per_generation(algorithm, genes, generations, control=None, on_generation=None):
    config = json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * genes}, "algorithm": algorithm,
                         "objectives": ["minimize"], "stop": {"generations": generations}})
    problem = json.dumps({"type": "sphere", "dimensions": genes})
    start = time.perf_counter()
    result = quorlane.run(config, None, problem=problem, control=control, on_generation=on_generation)
    return (time.perf_counter() - start) / max(1, result["generations"])


def measure(repeats=5):
    def noop(*args):
        return None

    def observe(*args):
        return True

    rows = []
    for name, (algorithm, genes, generations) in CASES.items():
        plain, controlled, observed = [], [], []
        for _ in range(repeats):  # interleaved, so that drift of the machine hits every side
            plain.append(seconds_per_generation(algorithm, genes, generations))
            controlled.append(seconds_per_generation(algorithm, genes, generations, control=noop))
            observed.append(seconds_per_generation(algorithm, genes, generations, on_generation=observe))
        without, with_ = statistics.median(plain), statistics.median(controlled)
        rows.append((name, without, with_, statistics.median(observed), with_ / without))
    return rows


def text(rows):
    lines = ["| case | s/generation, no callback | no-op control | no-op on_generation | ratio control/none |",
             "|---|---|---|---|---|"]
    lines += [f"| {name} | {a:.6f} | {b:.6f} | {c:.6f} | {r:.3f} |" for name, a, b, c, r in rows]
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args(argv)
    print(text(measure(args.repeats)))


if __name__ == "__main__":
    main()
