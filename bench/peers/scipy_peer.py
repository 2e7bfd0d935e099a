"""SciPy's differential_evolution."""

import numpy as np

import functions
from harness import Outcome, Unavailable, stopwatch


def de_rastrigin(seed, dimensions, population, generations, f, cr, bound, vectorized):
    """rand1bin with a fixed mutation factor (a float turns dithering off) and fixed
    recombination, no polishing, a uniform random initial population of exactly
    `population` points (given through `init`), tol and atol at 0 so that it runs every
    generation, deferred updating (one whole generation evaluated before selection, as in
    our DE). The fitness is NumPy's, one point per call or, `vectorized`, the whole
    generation in one call (the fastest way to give it a NumPy function)."""
    try:
        from scipy.optimize import differential_evolution
    except ImportError as error:
        raise Unavailable(f"scipy is not installed: {error}")

    def fitness(x):  # vectorized: x has one column per point
        return functions.rastrigin_rows(x.T)

    def go():
        rng = np.random.default_rng(seed)
        init = rng.uniform(-bound, bound, size=(population, dimensions))
        return differential_evolution(
            fitness if vectorized else functions.rastrigin_point,
            [(-bound, bound)] * dimensions,
            strategy="rand1bin",
            maxiter=generations,
            popsize=population,  # ignored: `init` sets the population
            mutation=f,
            recombination=cr,
            init=init,
            polish=False,
            tol=0.0,
            atol=0.0,
            updating="deferred",
            vectorized=vectorized,
            rng=rng,
        )

    seconds, result = stopwatch(go)
    return Outcome(seconds, float(result.fun), int(result.nfev))
