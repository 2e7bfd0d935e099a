"""Seeded single-objective runs on built-in problems, and the recorder of their results.

`python tests/python/record_seeded_runs.py` runs every case of CASES with the module on
PYTHONPATH and writes tests/python/data/seeded_runs.json: the result dict of each run
without "seconds", floats as exact hexadecimal text. The table was recorded from the
code before the math routines gained vector-lane forms and the problems batch
evaluation (the DE and PSO variants on odd genes: before their breeding went into
lanes), so that test_seeded_runs.py can show that those changes moved no bit.
Re-record only when a change is meant to change results.
"""

import json
import pathlib
import sys

import quorlane

FIXTURE = pathlib.Path(__file__).parent / "data" / "seeded_runs.json"

PROBLEMS = {
    "sphere": {"type": "sphere", "dimensions": 6},
    "rastrigin": {"type": "rastrigin", "dimensions": 6},
    "rosenbrock": {"type": "rosenbrock", "dimensions": 6},
    "ackley": {"type": "ackley", "dimensions": 6},
    "griewank": {"type": "griewank", "dimensions": 6},
    "schwefel": {"type": "schwefel_2_26", "dimensions": 6},
    "levy": {"type": "levy", "dimensions": 6},
    "michalewicz": {"type": "michalewicz", "dimensions": 6},
}
BOUNDS = {"schwefel": [-500.0, 500.0], "rosenbrock": [-2.0, 2.0], "griewank": [-60.0, 60.0], "michalewicz": [0.0, 3.0]}

GA = {"type": "ga", "population_size": 12, "seed": 5, "select": {"type": "tournament", "size": 2},
      "crossover": {"type": "simulated_binary", "eta": 15.0}, "mutate": {"type": "polynomial", "eta": 20.0,
                                                                          "rate": 0.25}}
ALGORITHMS = {
    "ga": (GA, 15),
    "de": ({"type": "de", "population_size": 12, "seed": 6}, 15),
    "es": ({"type": "es", "parents": 4, "offspring": 12, "seed": 7}, 15),
    "cmaes": ({"type": "cmaes", "seed": 8}, 15),
    "pso": ({"type": "pso", "population_size": 12, "seed": 9}, 15),
    "open_es": ({"type": "open_es", "population_size": 8, "sigma": 0.1, "seed": 10}, 15),
    "islands": ({"type": "islands", "seed": 11, "islands": [dict(GA, population_size=6)] * 3}, 10),
    "local_search": ({"type": "local_search", "seed": 12,
                      "neighbor": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}}, 15),
    "nelder_mead": ({"type": "nelder_mead", "seed": 13}, 25),
    "first_order": ({"type": "first_order", "seed": 14, "step": {"type": "adam", "learning_rate": 0.1}}, 15),
    "lbfgsb": ({"type": "lbfgsb", "seed": 15}, 10),
    "mma": ({"type": "mma", "seed": 16}, 10),
    "bo": ({"type": "bo", "seed": 18}, 3),
}
# The population algorithms also run with the problem evaluated on the worker pool.
POOLED = {"ga", "de", "es", "cmaes", "pso", "open_es", "islands"}

# DE and PSO variants on an odd number of genes (a gene left over after the pairs that
# breeding handles together), narrow ranges that moves often leave, and a fixed gene.
ODD_BOUNDS = [[-5.12, 5.12], [-0.5, 0.25], [1.0, 1.0], [-5.12, 5.12], [0.0, 0.125], [-3.0, 4.0], [-5.12, 5.12]]
VARIANTS = {
    "de/rand1": {"type": "de", "population_size": 12, "seed": 21, "strategy": "rand1", "control": {"f": 0.9, "cr": 0.9}},
    "de/best1_dither": {"type": "de", "population_size": 12, "seed": 22, "strategy": "best1",
                        "control": {"min_f": 0.5, "max_f": 1.0, "cr": 0.7}},
    "de/pbest_jade": {"type": "de", "population_size": 12, "seed": 23, "strategy": {"p": 0.2, "archive": 1.0},
                      "control": {"c": 0.1}},
    "de/random_p_shade": {"type": "de", "population_size": 12, "seed": 24, "strategy": {"max_p": 0.3, "archive": 0.0},
                          "control": {"memory": 4}, "parallel_breeding": True},
    "pso/global": {"type": "pso", "population_size": 12, "seed": 25},
    "pso/ring": {"type": "pso", "population_size": 12, "seed": 26, "ring": 2},
}
# Ranges near the largest double: sums of a gene and a bound, and velocities, overflow.
HUGE_BOUNDS = [[-1e308, 0.7e308], [-0.7e308, 1e308], [0.0, 1.7e308], [-5.0, 5.0], [-1.7e308, 0.0]]
HUGE_VARIANTS = {
    "de/rand1": {"type": "de", "population_size": 10, "seed": 31, "strategy": "rand1", "control": {"f": 0.9, "cr": 0.9}},
    "de/pbest_jade": {"type": "de", "population_size": 10, "seed": 32, "strategy": {"p": 0.2, "archive": 1.0},
                      "control": {"c": 0.1}},
    "pso/global": {"type": "pso", "population_size": 10, "seed": 33},
}


def cases():
    """(name, config text, keyword arguments) for every recorded run."""
    out = []
    for algorithm, (record, generations) in ALGORITHMS.items():
        for problem, description in PROBLEMS.items():
            if algorithm == "bo" and problem not in ("sphere", "rastrigin"):
                continue  # a few generations of the model are enough to show its path
            low, high = BOUNDS.get(problem, [-5.12, 5.12])
            config = json.dumps({"genome": {"type": "real", "bounds": [[low, high]] * 6}, "algorithm": record,
                                 "objectives": ["minimize"], "stop": {"generations": generations}})
            problem_text = json.dumps(description)
            out.append((f"{algorithm}/{problem}", config, {"problem": problem_text}))
            if algorithm in POOLED:
                out.append((f"{algorithm}/{problem}/parallel", config, {"problem": problem_text, "parallel": True}))
    for name, record in VARIANTS.items():
        config = json.dumps({"genome": {"type": "real", "bounds": ODD_BOUNDS}, "algorithm": record,
                             "objectives": ["minimize"], "stop": {"generations": 20}})
        out.append((f"{name}/odd", config, {"problem": json.dumps({"type": "rastrigin", "dimensions": 7})}))
    # More genes than DE takes crossover draws for at once.
    wide = {"type": "de", "population_size": 8, "seed": 34, "strategy": "rand1", "control": {"f": 0.7, "cr": 0.5}}
    config = json.dumps({"genome": {"type": "real", "bounds": [[-5.12, 5.12]] * 131}, "algorithm": wide,
                         "objectives": ["minimize"], "stop": {"generations": 10}})
    out.append(("de/rand1/wide", config, {"problem": json.dumps({"type": "rastrigin", "dimensions": 131})}))
    for name, record in HUGE_VARIANTS.items():
        config = json.dumps({"genome": {"type": "real", "bounds": HUGE_BOUNDS}, "algorithm": record,
                             "objectives": ["minimize"], "stop": {"generations": 20}})
        out.append((f"{name}/huge", config, {"problem": json.dumps({"type": "sphere", "dimensions": 5})}))
    return out


def exact(value):
    """A result value as JSON with every float's bits kept."""
    if isinstance(value, float):
        return value.hex()
    if hasattr(value, "tolist"):
        return exact(value.tolist())
    if isinstance(value, (list, tuple)):
        return [exact(v) for v in value]
    return value


def result_of(config, keywords):
    result = quorlane.run(config, None, **keywords)
    return {key: exact(value) for key, value in sorted(result.items()) if key != "seconds"}


def main():
    table = {name: result_of(config, keywords) for name, config, keywords in cases()}
    FIXTURE.parent.mkdir(exist_ok=True)
    FIXTURE.write_text(json.dumps(table, indent=1, sort_keys=True) + "\n")
    print(f"recorded {len(table)} runs into {FIXTURE}", file=sys.stderr)


if __name__ == "__main__":
    main()
