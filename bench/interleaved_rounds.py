"""Cases 1 and 3 (DE Rastrigin, PSO Sphere and Rastrigin) timed in interleaved rounds.

On a shared machine the load moves between the minutes a side is measured in, so
`run_all.py`, which runs each side's seeds one after the other, can give ratios that
move by tens of percent. Here every round runs each side once, one after the other,
with the same seed, and the medians of the rounds are compared: a change of load hits
every side alike. The sides and their settings are those of `cases.py`.

    make bench-venv bench-module
    env OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 PYTHONPATH=build/release/python \\
        taskset -c 2 .venv-bench/bin/python bench/interleaved_rounds.py --rounds 9
"""

import argparse
import functools
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
import ours  # noqa: E402
from harness import Unavailable  # noqa: E402
from peers import pygmo_peer, pyswarms_peer, scipy_peer  # noqa: E402


def sides():
    """(case, side name, callable of a seed) for every side of cases 1 and 3."""
    de = dict(
        dimensions=cases.DE_DIMENSIONS,
        population=cases.DE_POPULATION,
        generations=cases.DE_GENERATIONS,
        f=cases.DE_F,
        cr=cases.DE_CR,
        bound=cases.RASTRIGIN_BOUND,
    )
    label = f"1 DE rand/1/bin, Rastrigin {cases.DE_DIMENSIONS}-D"
    yield label, "ours", functools.partial(ours.de_rastrigin, **de)
    yield label, "scipy differential_evolution, vectorized", functools.partial(
        scipy_peer.de_rastrigin, vectorized=True, **de
    )
    yield label, "pygmo de", functools.partial(pygmo_peer.de_rastrigin, **{k: v for k, v in de.items() if k != "bound"})
    common = dict(dimensions=cases.PSO_DIMENSIONS, population=cases.PSO_POPULATION, generations=cases.PSO_GENERATIONS)
    swarm = dict(inertia=cases.PSO_INERTIA, acceleration=cases.PSO_ACCELERATION, max_velocity=cases.PSO_MAX_VELOCITY)
    for function, bound in cases.PSO_BOUNDS.items():
        label = f"3 PSO, {function.capitalize()} {cases.PSO_DIMENSIONS}-D"
        yield label, "ours", functools.partial(ours.pso, function=function, bound=bound, **common)
        yield label, "pyswarms", functools.partial(
            pyswarms_peer.pso, function=function, bound=bound, **common, **swarm
        )
        yield label, "pygmo pso", functools.partial(pygmo_peer.pso, function=function, **common, **swarm)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--cases", default="1,3", help="comma-separated: 1, 3")
    args = parser.parse_args()
    wanted = set(args.cases.split(","))
    chosen = [s for s in sides() if s[0].split()[0] in wanted]
    available = []
    for label, name, side in chosen:
        try:
            side(1)  # warm-up: imports, first-use tables
        except Unavailable as reason:
            print(f"{label}: {name} not available: {reason}")
            continue
        available.append((label, name, side))
    seconds = {(label, name): [] for label, name, _ in available}
    evaluations = {}
    for r in range(args.rounds):
        for label, name, side in available:
            outcome = side(r + 1)
            seconds[(label, name)].append(outcome.seconds)
            evaluations[(label, name)] = outcome.evaluations
    print("| case | side | median s | evaluations | ours/side |")
    print("|---|---|---|---|---|")
    for label, name, _ in available:
        mine = statistics.median(seconds[(label, "ours")]) if (label, "ours") in seconds else float("nan")
        median = statistics.median(seconds[(label, name)])
        ratio = "" if name == "ours" else f"{mine / median:.4g}"
        print(f"| {label} | {name} | {median:.5g} | {evaluations[(label, name)]} | {ratio} |")


if __name__ == "__main__":
    main()
