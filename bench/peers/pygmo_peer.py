"""pygmo: differential evolution, CMA-ES and particle swarm on its built-in problems."""

import math

from harness import Outcome, Unavailable, stopwatch


def _pygmo():
    try:
        import pygmo
    except ImportError as error:
        raise Unavailable(f"pygmo is not installed: {error}")
    return pygmo


def de_rastrigin(seed, dimensions, population, generations, f, cr):
    """DE rand/1/bin (pygmo variant 7) with fixed F and CR; ftol and xtol at 0 so that it
    runs every generation."""
    pg = _pygmo()

    def go():
        prob = pg.problem(pg.rastrigin(dimensions))
        pop = pg.population(prob, population, seed=seed)
        algo = pg.algorithm(pg.de(gen=generations, F=f, CR=cr, variant=7, ftol=0.0, xtol=0.0, seed=seed))
        return algo.evolve(pop)

    seconds, pop = stopwatch(go)
    return Outcome(seconds, float(pop.champion_f[0]), pop.problem.get_fevals())


def cmaes_rosenbrock(seed, dimensions, target, max_evaluations, sigma):
    """CMA-ES to a target: one generation per evolve call (memory=True keeps the state
    between calls), ftol and xtol at 0, stopped as soon as the champion reaches the target.
    The population size is the default lambda, 4 + floor(3 ln n)."""
    pg = _pygmo()
    lam = 4 + int(3 * math.log(dimensions))

    def go():
        prob = pg.problem(pg.rosenbrock(dimensions))
        pop = pg.population(prob, lam, seed=seed)
        algo = pg.algorithm(pg.cmaes(gen=1, sigma0=sigma, ftol=0.0, xtol=0.0, memory=True, seed=seed))
        while pop.champion_f[0] > target and pop.problem.get_fevals() < max_evaluations:
            pop = algo.evolve(pop)
        return pop

    seconds, pop = stopwatch(go)
    best = float(pop.champion_f[0])
    return Outcome(seconds, best, pop.problem.get_fevals(), hit=best <= target)


# pygmo has no plain sphere; the CEC 2013 set's first function is a sphere shifted inside
# [-100, 100]^n whose minimum is -1400, which is added back to report the distance to it.
CEC2013_SPHERE_MINIMUM = -1400.0


def pso(seed, function, dimensions, population, generations, inertia, acceleration, max_velocity):
    """Particle swarm, canonical inertia-weight variant (variant 1: a random number per
    component), global-best topology (neighb_type 1)."""
    pg = _pygmo()

    def go():
        if function == "sphere":
            prob = pg.problem(pg.cec2013(prob_id=1, dim=dimensions))
        else:
            prob = pg.problem(pg.rastrigin(dimensions))
        pop = pg.population(prob, population, seed=seed)
        algo = pg.algorithm(
            pg.pso(
                gen=generations,
                omega=inertia,
                eta1=acceleration,
                eta2=acceleration,
                max_vel=max_velocity,
                variant=1,
                neighb_type=1,
                seed=seed,
            )
        )
        return algo.evolve(pop)

    seconds, pop = stopwatch(go)
    best = float(pop.champion_f[0])
    if function == "sphere":
        best -= CEC2013_SPHERE_MINIMUM
    return Outcome(seconds, best, pop.problem.get_fevals())
