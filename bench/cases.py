"""The six cases: the same problem, dimension, population, budget and variant on both
sides. Each case function returns its table rows; `NOTES` says where a peer's variant
differs from ours.
"""

import functools
import os

import functions
import ours
from harness import Row, Target, measure
from peers import cma_peer, deap_peer, loops, pygmo_peer, pyswarms_peer, scipy_peer

# 1. Differential evolution.
DE_DIMENSIONS, DE_POPULATION, DE_GENERATIONS, DE_F, DE_CR = 30, 50, 1000, 0.5, 0.9
RASTRIGIN_BOUND = 5.12

# 2. CMA-ES to a target. pygmo's Rosenbrock lives in [-5, 10]^n; every side gets that box.
CMAES_DIMENSIONS = (10, 40)
CMAES_TARGET = 1e-8
CMAES_SIGMA = 0.3  # as a share of the box's width
ROSENBROCK_BOX = (-5.0, 10.0)


def cmaes_budget(dimensions):
    return 10_000 * dimensions


# 3. Particle swarm.
PSO_DIMENSIONS, PSO_POPULATION, PSO_GENERATIONS = 30, 40, 1000
PSO_INERTIA, PSO_ACCELERATION, PSO_MAX_VELOCITY = 0.7298, 1.49618, 1.0
PSO_BOUNDS = {"sphere": 100.0, "rastrigin": RASTRIGIN_BOUND}

# 4. Genetic algorithm on OneMax.
GA_BITS, GA_POPULATION, GA_GENERATIONS = 1000, 100, 1000
GA_CROSSOVER_RATE, GA_MUTATION_RATE, GA_BIT_RATE, GA_TOURNAMENT = 0.9, 1.0, 1.0 / 1000, 3

# 5. Python fitness overhead: CMA-ES (default lambda, 10) and DE (10 individuals), 10
# genes, fixed generations.
OVERHEAD_DIMENSIONS, OVERHEAD_GENERATIONS, OVERHEAD_POPULATION, OVERHEAD_BOUND = 10, 1000, 10, 5.0
OVERHEAD_SIGMA = 0.3

# 6. Parallel evaluation: DE, 10 genes, 64 individuals, a fitness of about 2.5 ms that
# releases the interpreter lock.
PARALLEL_DIMENSIONS, PARALLEL_POPULATION, PARALLEL_GENERATIONS, PARALLEL_BOUND = 10, 64, 20, 5.0

NOTES = [
    "1: pygmo `de` variant 7 (rand/1/bin), F and CR fixed, ftol = xtol = 0; SciPy "
    "`differential_evolution` rand1bin, float mutation (no dither), init = a uniform random "
    "population of 50, polish off, tol = atol = 0, updating deferred, a NumPy Rastrigin "
    "one point per call, and in the second SciPy row on the whole generation per call "
    "(vectorized=True). Ours repairs a mutant gene outside the box to the midpoint of the target "
    "gene and the bound; SciPy replaces such genes by uniform random values in the box; "
    "pygmo handles them its own way.",
    "2: time and evaluations until the best value is at most 1e-8 (a run that stops "
    "earlier, converged elsewhere, counts with its time and evaluations and is not a hit). "
    "The box is [-5, 10]^n (pygmo's Rosenbrock) for every side; the start is a uniform "
    "random point (ours, pycma) or population (pygmo); initial step 0.3 of the box's "
    "width. pycma: CMA_active off, the box as its bounds (its boundary transformation), "
    "a Python fitness. pygmo `cmaes`: one generation per evolve call with memory=True "
    "(checked against the target after every generation; the same generations in one call "
    "take 2 to 15% less), otherwise as it comes (it has no active-CMA setting). Ours resamples points outside the box (up to 100 tries) "
    "and stops at the target, or when its termination tests fire (restarts \"stop\").",
    "3: ours: inertia 0.7298, c1 = c2 = 1.49618, global best, velocity limit 1.0 x range, "
    "a position leaving the box stops on the bound with velocity 0. pygmo `pso` variant 1 "
    "(inertia weight, random numbers per component), neighb_type 1 (global best), "
    "max_vel 1.0; its Sphere is CEC 2013 f1 (the sphere shifted inside [-100, 100]^n; "
    "1400 added back to its value). pyswarms GlobalBestPSO, velocity clamp at the range, "
    "bh_strategy \"nearest\", its NumPy sphere and rastrigin.",
    "4: DEAP eaSimple (cxpb 0.9, mutpb 1.0, cxOnePoint, mutFlipBit indpb 1/1000, "
    "selTournament 3, a HallOfFame of one) on lists of 0/1 with a Python sum. Ours: "
    "generational with elitism 0, the same operators and rates; a child equal to a parent "
    "keeps the parent's value unevaluated, so ours counts fewer evaluations. The second "
    "row runs ours on a Python fitness too (batch=True, NumPy counting the ones of the "
    "generation's boolean array), as DEAP does.",
    "5: CMA-ES (lambda 10) and DE rand/1/bin (10 individuals), 10 genes, 1000 generations, "
    "fitness sum(x*x). DE's own work per evaluation is small, so its rows show the bridge "
    "more than CMA-ES's. The bare loop "
    "calls the same function on the same number of points; the bare batch loop calls the "
    "batch form on a (10, 10) array once per generation. pycma: the ask/tell loop with "
    "the same fitness (per point, or on one array). The serial target is ours/loop <= 2; "
    "the batch target is (ours - loop) per generation below 20 us.",
    "6: DE rand/1/bin, 64 individuals, 10 genes, 20 generations (1344 evaluations); the "
    "fitness hashes 4 MiB with the interpreter lock released (about 2.5 ms). Ours with "
    "parallel=True against ours serial; speed-up per core = serial / parallel / cores. "
    "The thread-pool rows are plain concurrent.futures (one thread per core) over the same "
    "calls, for what Python threads reach on this machine at this load; the last row "
    "compares ours with them.",
]


def case_de(seeds):
    args = dict(dimensions=DE_DIMENSIONS, population=DE_POPULATION, generations=DE_GENERATIONS, f=DE_F, cr=DE_CR)
    label = f"1 DE rand/1/bin, Rastrigin {DE_DIMENSIONS}-D"
    our = measure(functools.partial(ours.de_rastrigin, bound=RASTRIGIN_BOUND, **args), seeds)
    pygmo = measure(functools.partial(pygmo_peer.de_rastrigin, **args), seeds)
    scipy = measure(functools.partial(scipy_peer.de_rastrigin, bound=RASTRIGIN_BOUND, vectorized=False, **args), seeds)
    scipy_vectorized = measure(
        functools.partial(scipy_peer.de_rastrigin, bound=RASTRIGIN_BOUND, vectorized=True, **args), seeds
    )
    return [
        Row(label, our, "pygmo de", pygmo, Target("time", 1.0)),
        Row(label, our, "scipy differential_evolution", scipy, Target("time", 0.05)),
        Row(label, our, "scipy differential_evolution, vectorized", scipy_vectorized, Target("time", 0.05)),
    ]


def case_cmaes(seeds):
    rows = []
    for n in CMAES_DIMENSIONS:
        label = f"2 CMA-ES, Rosenbrock {n}-D to 1e-8"
        common = dict(dimensions=n, target=CMAES_TARGET, max_evaluations=cmaes_budget(n), sigma=CMAES_SIGMA)
        our = measure(functools.partial(ours.cmaes_rosenbrock, bounds=ROSENBROCK_BOX, **common), seeds)
        pycma = measure(functools.partial(cma_peer.cmaes_rosenbrock, bounds=ROSENBROCK_BOX, **common), seeds)
        pygmo = measure(functools.partial(pygmo_peer.cmaes_rosenbrock, **common), seeds)
        rows.append(Row(label, our, "pygmo cmaes", pygmo, Target("time", 1.0, goal=CMAES_TARGET), "evals"))
        rows.append(Row(label, our, "pycma", pycma, Target("time", 0.05, goal=CMAES_TARGET), "evals"))
    return rows


def case_pso(seeds):
    rows = []
    for function, bound in PSO_BOUNDS.items():
        label = f"3 PSO, {function.capitalize()} {PSO_DIMENSIONS}-D"
        common = dict(dimensions=PSO_DIMENSIONS, population=PSO_POPULATION, generations=PSO_GENERATIONS)
        swarm = dict(inertia=PSO_INERTIA, acceleration=PSO_ACCELERATION, max_velocity=PSO_MAX_VELOCITY)
        our = measure(functools.partial(ours.pso, function=function, bound=bound, **common), seeds)
        pygmo = measure(functools.partial(pygmo_peer.pso, function=function, **common, **swarm), seeds)
        pyswarms = measure(functools.partial(pyswarms_peer.pso, function=function, bound=bound, **common, **swarm), seeds)
        rows.append(Row(label, our, "pygmo pso", pygmo, Target("time", 0.5)))
        rows.append(Row(label, our, "pyswarms", pyswarms, Target("time", 0.05)))
    return rows


def case_ga(seeds):
    args = dict(
        bits=GA_BITS,
        population=GA_POPULATION,
        generations=GA_GENERATIONS,
        crossover_rate=GA_CROSSOVER_RATE,
        mutation_rate=GA_MUTATION_RATE,
        bit_rate=GA_BIT_RATE,
        tournament=GA_TOURNAMENT,
    )
    label = f"4 GA, OneMax {GA_BITS} bits"
    our = measure(functools.partial(ours.ga_onemax, **args), seeds)
    our_python = measure(functools.partial(ours.ga_onemax, python=True, **args), seeds)
    # eaSimple takes tens of seconds a run: no warm-up run for it.
    deap = measure(functools.partial(deap_peer.onemax, **args), seeds, warm_up=False)
    return [
        Row(label, our, "deap eaSimple", deap, Target("time", 0.05, sense="maximize")),
        Row(label + ", ours with a batch Python fitness", our_python, "deap eaSimple", deap, Target("info")),
    ]


def _overhead_rows(label, side, seeds, bare, bare_batch, pycma=None, pycma_batch=None):
    """The rows of one algorithm of the Python fitness case: `side` runs our algorithm
    with the keyword arguments of a Python fitness or of a built-in problem."""
    g = OVERHEAD_GENERATIONS
    serial = measure(functools.partial(side, fitness=functions.sum_of_squares), seeds)
    batch = measure(functools.partial(side, fitness=functions.sum_of_squares_batch, batch=True), seeds)
    builtin = measure(functools.partial(side, builtin="sphere"), seeds)
    evaluations, generations = (g + 1) * OVERHEAD_POPULATION, g + 1
    serial_note = batch_note = ""
    if serial.available and builtin.available and bare.available:
        serial_note = (
            f"per evaluation: ours {serial.seconds / evaluations * 1e6:.2f} us, the bare loop "
            f"{bare.seconds / evaluations * 1e6:.2f} us, ours on the built-in sphere {builtin.seconds / evaluations * 1e6:.2f} us"
        )
    if batch.available and builtin.available and bare_batch.available:
        batch_note = (
            f"per generation: ours {batch.seconds / generations * 1e6:.1f} us, the bare batch call "
            f"{bare_batch.seconds / generations * 1e6:.1f} us, ours on the built-in sphere {builtin.seconds / generations * 1e6:.1f} us"
        )
    rows = [
        Row(label + ", serial", serial, "bare Python loop", bare, Target("time", 2.0), "none", serial_note),
        Row(label + ", batch", batch, "bare batch loop", bare_batch, Target("overhead", 20.0, units=generations), "none", batch_note),
        Row(label + ", built-in sphere", builtin, "bare Python loop", bare, Target("info"), "none"),
    ]
    if pycma is not None:
        rows.append(Row(label + ", serial", serial, "pycma ask/tell", pycma, Target("info"), "none"))
        rows.append(Row(label + ", batch", batch, "pycma ask/tell, batch", pycma_batch, Target("info"), "none"))
    return rows


def case_overhead(seeds):
    n, g, bound = OVERHEAD_DIMENSIONS, OVERHEAD_GENERATIONS, OVERHEAD_BOUND
    loop_args = dict(dimensions=n, generations=g + 1, population=OVERHEAD_POPULATION, bound=bound)
    bare = measure(functools.partial(loops.bare_serial, **loop_args), seeds)
    bare_batch = measure(functools.partial(loops.bare_batch, **loop_args), seeds)
    pycma_args = dict(dimensions=n, generations=g + 1, sigma=OVERHEAD_SIGMA, bounds=(-bound, bound))
    pycma = measure(functools.partial(cma_peer.ask_tell, batch=False, **pycma_args), seeds)
    pycma_batch = measure(functools.partial(cma_peer.ask_tell, batch=True, **pycma_args), seeds)
    cmaes = functools.partial(ours.cmaes_fitness, dimensions=n, generations=g, sigma=OVERHEAD_SIGMA, bound=bound)
    de = functools.partial(ours.de_fitness, dimensions=n, population=OVERHEAD_POPULATION, generations=g, bound=bound)
    return _overhead_rows(f"5 Python fitness, CMA-ES {n}-D x {g} gen", cmaes, seeds, bare, bare_batch, pycma, pycma_batch) + (
        _overhead_rows(f"5 Python fitness, DE {n}-D x {g} gen", de, seeds, bare, bare_batch)
    )


def case_parallel(seeds):
    # The cores this process may run on: under taskset that is fewer than the machine has,
    # and both the pool and the thread pool get only those.
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    args = dict(
        dimensions=PARALLEL_DIMENSIONS,
        population=PARALLEL_POPULATION,
        generations=PARALLEL_GENERATIONS,
        bound=PARALLEL_BOUND,
        fitness=functions.released_work,
    )
    serial = measure(functools.partial(ours.de_fitness, parallel=False, **args), seeds)
    parallel = measure(functools.partial(ours.de_fitness, parallel=True, **args), seeds)
    loop_args = dict(
        dimensions=PARALLEL_DIMENSIONS,
        generations=PARALLEL_GENERATIONS + 1,
        population=PARALLEL_POPULATION,
        bound=PARALLEL_BOUND,
    )
    bare = measure(functools.partial(loops.released_serial, **loop_args), seeds)
    pool = measure(functools.partial(loops.thread_pool, workers=cores, **loop_args), seeds)
    label = f"6 parallel evaluation, {cores} cores"
    return [
        Row(label + ", ours parallel=True", parallel, "ours serial", serial, Target("per_core", 0.7, cores=cores), "none"),
        Row(label + ", thread pool", pool, "bare serial loop", bare, Target("per_core", 0.7, cores=cores), "none"),
        Row(label + ", ours serial", serial, "bare serial loop", bare, Target("info"), "none"),
        Row(label + ", ours parallel=True", parallel, "thread pool", pool, Target("info"), "none"),
    ]


# Each case's seeds: "cmaes" and "deap" take their own counts (the CMA-ES case is asked
# for 11 seeds; a DEAP run takes tens of seconds).
SEED_KIND = {"2": "cmaes", "4": "deap"}

CASES = {
    "1": case_de,
    "2": case_cmaes,
    "3": case_pso,
    "4": case_ga,
    "5": case_overhead,
    "6": case_parallel,
}
