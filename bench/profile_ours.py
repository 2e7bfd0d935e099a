"""Runs our side of one benchmark case repeatedly, for a profiler to watch.

    PYTHONPATH=build/release/python perf record -g -o /tmp/perf.data -- \
        .venv-bench/bin/python bench/profile_ours.py de --repeat 20
    perf report -i /tmp/perf.data --no-children --sort symbol

The release build has no frame pointers; `perf record --call-graph dwarf` gives the
callers too, at a larger file. The names are those of `SIDES` below.
"""

import argparse
import functools
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import functions  # noqa: E402
import multi_objective_bench  # noqa: E402
import ours  # noqa: E402
from harness import Outcome  # noqa: E402

# The settings the three CMA-ES overhead sides share.
OVERHEAD_CMAES = dict(
    dimensions=cases.OVERHEAD_DIMENSIONS,
    generations=cases.OVERHEAD_GENERATIONS,
    sigma=cases.OVERHEAD_SIGMA,
    bound=cases.OVERHEAD_BOUND,
)

SIDES = {
    "de": functools.partial(
        ours.de_rastrigin,
        dimensions=cases.DE_DIMENSIONS,
        population=cases.DE_POPULATION,
        generations=cases.DE_GENERATIONS,
        f=cases.DE_F,
        cr=cases.DE_CR,
        bound=cases.RASTRIGIN_BOUND,
    ),
    "cmaes10": functools.partial(
        ours.cmaes_rosenbrock,
        dimensions=10,
        target=cases.CMAES_TARGET,
        max_evaluations=cases.cmaes_budget(10),
        sigma=cases.CMAES_SIGMA,
        bounds=cases.ROSENBROCK_BOX,
    ),
    "cmaes40": functools.partial(
        ours.cmaes_rosenbrock,
        dimensions=40,
        target=cases.CMAES_TARGET,
        max_evaluations=cases.cmaes_budget(40),
        sigma=cases.CMAES_SIGMA,
        bounds=cases.ROSENBROCK_BOX,
    ),
    "pso_sphere": functools.partial(
        ours.pso,
        function="sphere",
        dimensions=cases.PSO_DIMENSIONS,
        population=cases.PSO_POPULATION,
        generations=cases.PSO_GENERATIONS,
        bound=cases.PSO_BOUNDS["sphere"],
    ),
    "pso_rastrigin": functools.partial(
        ours.pso,
        function="rastrigin",
        dimensions=cases.PSO_DIMENSIONS,
        population=cases.PSO_POPULATION,
        generations=cases.PSO_GENERATIONS,
        bound=cases.PSO_BOUNDS["rastrigin"],
    ),
    "ga": functools.partial(
        ours.ga_onemax,
        bits=cases.GA_BITS,
        population=cases.GA_POPULATION,
        generations=cases.GA_GENERATIONS,
        crossover_rate=cases.GA_CROSSOVER_RATE,
        mutation_rate=cases.GA_MUTATION_RATE,
        bit_rate=cases.GA_BIT_RATE,
        tournament=cases.GA_TOURNAMENT,
    ),
    "serial": functools.partial(
        ours.cmaes_fitness,
        **OVERHEAD_CMAES,
        fitness=functions.sum_of_squares,
    ),
    "batch": functools.partial(
        ours.cmaes_fitness,
        **OVERHEAD_CMAES,
        fitness=functions.sum_of_squares_batch,
        batch=True,
    ),
    "builtin": functools.partial(
        ours.cmaes_fitness,
        **OVERHEAD_CMAES,
        builtin="sphere",
    ),
    "de_serial": functools.partial(
        ours.de_fitness,
        dimensions=cases.OVERHEAD_DIMENSIONS,
        population=cases.OVERHEAD_POPULATION,
        generations=cases.OVERHEAD_GENERATIONS,
        bound=cases.OVERHEAD_BOUND,
        fitness=functions.sum_of_squares,
    ),
    "parallel": functools.partial(
        ours.de_fitness,
        dimensions=cases.PARALLEL_DIMENSIONS,
        population=cases.PARALLEL_POPULATION,
        generations=cases.PARALLEL_GENERATIONS,
        bound=cases.PARALLEL_BOUND,
        fitness=functions.released_work,
        parallel=True,
    ),
}



def _multi_objective(seed, **settings):
    seconds, _, evaluations = multi_objective_bench.ours(seed, **settings)
    return Outcome(seconds, float(evaluations), evaluations)


# The multi-objective sides; "best" is their evaluations.
SIDES.update({name: functools.partial(_multi_objective, **settings)
              for name, settings in multi_objective_bench.PROFILE_SIDES.items()})


def main():
    parser = argparse.ArgumentParser(description="Runs our side of one case repeatedly.")
    parser.add_argument("side", choices=sorted(SIDES))
    parser.add_argument("--repeat", type=int, default=10)
    args = parser.parse_args()
    side = SIDES[args.side]
    start = time.perf_counter()
    for seed in range(1, args.repeat + 1):
        outcome = side(seed)
    seconds = time.perf_counter() - start
    print(f"{args.side}: {args.repeat} runs, {seconds / args.repeat:.4g} s a run, last best {outcome.best:.6g}")


if __name__ == "__main__":
    main()
