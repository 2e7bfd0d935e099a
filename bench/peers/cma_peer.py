"""pycma (the `cma` package): CMA-ES to a target, and the plain ask/tell loop."""

import numpy as np

import functions
from harness import Outcome, Unavailable, stopwatch


def _cma():
    try:
        import cma
    except ImportError as error:
        raise Unavailable(f"cma is not installed: {error}")
    return cma


def _options(seed, bounds, **more):
    options = {"seed": seed, "CMA_active": False, "verbose": -9, "bounds": list(bounds)}
    options.update(more)
    return options


def cmaes_rosenbrock(seed, dimensions, target, max_evaluations, sigma, bounds):
    """Active CMA off, the box as pycma's bounds (its default boundary handling), the start
    a uniform random point of the box, sigma0 = sigma x the box's width, default lambda."""
    cma = _cma()
    lo, hi = bounds

    def go():
        x0 = np.random.default_rng(seed).uniform(lo, hi, dimensions)
        es = cma.CMAEvolutionStrategy(
            x0, sigma * (hi - lo), _options(seed, bounds, ftarget=target, maxfevals=max_evaluations)
        )
        es.optimize(functions.rosenbrock_point)
        return es

    seconds, es = stopwatch(go)
    best = float(es.result.fbest)
    return Outcome(seconds, best, int(es.result.evaluations), hit=best <= target)


def ask_tell(seed, dimensions, generations, sigma, bounds, batch):
    """`generations` rounds of ask, evaluate, tell with no stopping rule, evaluating the
    trivial fitness one point at a time or as one array."""
    cma = _cma()
    lo, hi = bounds

    def go():
        x0 = np.random.default_rng(seed).uniform(lo, hi, dimensions)
        options = _options(seed, bounds, maxiter=generations + 10, tolfun=0, tolx=0, tolfunhist=0, tolstagnation=10**9)
        es = cma.CMAEvolutionStrategy(x0, sigma * (hi - lo), options)
        evaluations = 0
        for _ in range(generations):
            points = es.ask()
            if batch:
                values = functions.sum_of_squares_batch(np.asarray(points))[0].tolist()
            else:
                values = [functions.sum_of_squares(x) for x in points]
            es.tell(points, values)
            evaluations += len(values)
        return es, evaluations

    seconds, (es, evaluations) = stopwatch(go)
    return Outcome(seconds, float(es.result.fbest), evaluations)
