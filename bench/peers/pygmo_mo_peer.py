"""pygmo: nsga2, nsga3 and moead on its own ZDT and DTLZ problems."""

from harness import Unavailable, stopwatch


def _pygmo():
    try:
        import pygmo
    except ImportError as error:
        raise Unavailable(f"pygmo is not installed: {error}")
    return pygmo


def _problem(pg, name, genes, objectives):
    if name.startswith("zdt"):
        return pg.problem(pg.zdt(prob_id=int(name[3:]), param=genes))
    return pg.problem(pg.dtlz(prob_id=int(name[4:]), dim=genes, fdim=objectives))


def run(seed, algorithm, problem, genes, objectives, generations, population, divisions=None,
        crossover_rate=0.9, crossover_eta=15.0):
    """One run (the initial population and `generations` generations); returns (seconds,
    front, evaluations)."""
    pg = _pygmo()
    if algorithm == "nsga2":
        make = lambda: pg.nsga2(gen=generations, cr=crossover_rate, eta_c=crossover_eta, m=1.0 / genes,  # noqa: E731
                                eta_m=20.0, seed=seed)
    elif algorithm == "nsga3":
        make = lambda: pg.nsga3(gen=generations, cr=crossover_rate, eta_c=crossover_eta, mut=1.0 / genes,  # noqa: E731
                                eta_mut=20.0, divisions=divisions, seed=seed)
    elif algorithm == "moead":
        make = lambda: pg.moead(gen=generations, weight_generation="grid", decomposition="tchebycheff",  # noqa: E731
                                neighbours=20, CR=1.0, F=0.5, eta_m=20.0, realb=0.9, limit=2,
                                preserve_diversity=True, seed=seed)
    else:
        raise Unavailable(f"no pygmo side for {algorithm}")

    def go():
        pop = pg.population(_problem(pg, problem, genes, objectives), population, seed=seed)
        return pg.algorithm(make()).evolve(pop)

    seconds, pop = stopwatch(go)
    return seconds, pop.get_f(), pop.problem.get_fevals()
