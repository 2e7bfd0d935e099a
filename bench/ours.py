"""Our side of each case: run configurations for `quorlane.run`.

Each function builds the JSON configuration of its case, runs it and returns an
`Outcome` with the wall time of the whole `run` call (reading the configuration,
building the problem and the algorithm, the run and the result dict). A module without
`run`, or a run that refuses its configuration (a combination not built yet), raises
`Unavailable` with the reason, and the case prints "not available" for our side.
"""

import json

import functions
from harness import Outcome, Unavailable, stopwatch


def _module():
    try:
        import quorlane
    except ImportError as error:
        raise Unavailable(f"quorlane cannot be imported: {error}")
    if not hasattr(quorlane, "run"):
        raise Unavailable("this build of quorlane has no run yet")
    return quorlane


def _run(config, fitness=None, problem=None, **options):
    module = _module()
    text = json.dumps(config)
    problem_text = None if problem is None else json.dumps(problem)
    try:
        seconds, result = stopwatch(module.run, text, fitness, problem=problem_text, **options)
    except (ValueError, TypeError, NotImplementedError) as error:
        raise Unavailable(f"run refused the case: {type(error).__name__}: {error}")
    return seconds, result


def _best(result):
    best = result.get("best_fitness")
    return float("nan") if best is None else float(best)


def _real(dimensions, lo, hi):
    return {"type": "real", "bounds": [[lo, hi]] * dimensions}


def de_rastrigin(seed, dimensions, population, generations, f, cr, bound):
    config = {
        "genome": _real(dimensions, -bound, bound),
        "algorithm": {
            "type": "de",
            "population_size": population,
            "seed": seed,
            "strategy": "rand1",
            "control": {"f": f, "cr": cr},
            "restarts": "never",
        },
        "objectives": ["minimize"],
        "stop": {"generations": generations},
    }
    seconds, result = _run(config, problem={"type": "rastrigin", "dimensions": dimensions})
    return Outcome(seconds, _best(result), result["evaluations"])


def cmaes_rosenbrock(seed, dimensions, target, max_evaluations, sigma, bounds):
    """Default lambda; the run ends at the target, at the budget, or when CMA-ES has
    converged (restarts "stop", like the peers' own termination tests)."""
    config = {
        "genome": _real(dimensions, *bounds),
        "algorithm": {"type": "cmaes", "seed": seed, "initial_step": sigma, "restarts": "stop"},
        "objectives": ["minimize"],
        "stop": {"target": target, "evaluations": max_evaluations},
    }
    seconds, result = _run(config, problem={"type": "rosenbrock", "dimensions": dimensions})
    best = _best(result)
    return Outcome(seconds, best, result["evaluations"], hit=best <= target)


def pso(seed, function, dimensions, population, generations, bound):
    """The run entry fixes inertia 0.7298, accelerations 1.49618 and the velocity limit
    1.0 x the bound range; no ring gives the global best."""
    config = {
        "genome": _real(dimensions, -bound, bound),
        "algorithm": {"type": "pso", "population_size": population, "seed": seed},
        "objectives": ["minimize"],
        "stop": {"generations": generations},
    }
    seconds, result = _run(config, problem={"type": function, "dimensions": dimensions})
    return Outcome(seconds, _best(result), result["evaluations"])


def ga_onemax(seed, bits, population, generations, crossover_rate, mutation_rate, bit_rate, tournament, python=False):
    """OneMax as the built-in problem, or with `python` as a batch Python fitness that
    counts the ones of each row of the generation's boolean array."""
    config = {
        "genome": {"type": "binary", "length": bits},
        "algorithm": {
            "type": "ga",
            "population_size": population,
            "seed": seed,
            "select": {"type": "tournament", "size": tournament},
            "crossover": {"type": "point", "points": 1},
            "mutate": {"type": "bit_flip", "rate": bit_rate},
            "crossover_rate": crossover_rate,
            "mutation_rate": mutation_rate,
            "scheme": {"type": "generational", "elitism": 0},
        },
        "objectives": ["maximize"],
        "stop": {"generations": generations},
    }
    if python:
        seconds, result = _run(config, functions.count_ones_batch, batch=True)
    else:
        seconds, result = _run(config, problem={"type": "one_max", "bits": bits})
    return Outcome(seconds, _best(result), result["evaluations"])


def cmaes_fitness(seed, dimensions, generations, sigma, bound, fitness=None, batch=False, parallel=False, builtin=None):
    """CMA-ES with default lambda for a fixed number of generations (restarts "never":
    it keeps sampling whatever its termination tests say) on a Python fitness, or on the
    built-in problem `builtin` for the algorithm's own cost."""
    config = {
        "genome": _real(dimensions, -bound, bound),
        "algorithm": {"type": "cmaes", "seed": seed, "initial_step": sigma, "restarts": "never"},
        "objectives": ["minimize"],
        "stop": {"generations": generations},
    }
    problem = None if builtin is None else {"type": builtin, "dimensions": dimensions}
    seconds, result = _run(config, fitness, problem=problem, batch=batch, parallel=parallel)
    return Outcome(seconds, _best(result), result["evaluations"])


def de_fitness(seed, dimensions, population, generations, bound, fitness=None, batch=False, parallel=False, builtin=None):
    """DE rand/1/bin (F 0.5, CR 0.9) for a fixed number of generations on a Python
    fitness (serial, batch or parallel), or on the built-in problem `builtin`."""
    config = {
        "genome": _real(dimensions, -bound, bound),
        "algorithm": {
            "type": "de",
            "population_size": population,
            "seed": seed,
            "strategy": "rand1",
            "control": {"f": 0.5, "cr": 0.9},
            "restarts": "never",
        },
        "objectives": ["minimize"],
        "stop": {"generations": generations},
    }
    problem = None if builtin is None else {"type": builtin, "dimensions": dimensions}
    seconds, result = _run(config, fitness, problem=problem, batch=batch, parallel=parallel)
    return Outcome(seconds, _best(result), result["evaluations"])
