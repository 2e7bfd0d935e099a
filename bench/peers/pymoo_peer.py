"""pymoo: NSGA-II, NSGA-III, MOEA/D, SMS-EMOA and SPEA2 on its own ZDT and DTLZ problems."""

from harness import Unavailable, stopwatch


def _pymoo():
    try:
        import pymoo.algorithms.moo.moead  # noqa: F401
        import pymoo.optimize
    except ImportError as error:
        raise Unavailable(f"pymoo is not installed: {error}")
    return pymoo


def _problem(name, genes, objectives):
    from pymoo.problems import get_problem

    if name.startswith("zdt"):
        return get_problem(name, n_var=genes)
    return get_problem(name, n_var=genes, n_obj=objectives)


def _operators(crossover_rate, crossover_eta, genes):
    from pymoo.operators.crossover.sbx import SBX
    from pymoo.operators.mutation.pm import PM

    return dict(crossover=SBX(prob=crossover_rate, eta=crossover_eta), mutation=PM(prob_var=1.0 / genes, eta=20))


def _directions(objectives, divisions):
    from pymoo.util.ref_dirs import get_reference_directions

    return get_reference_directions("das-dennis", objectives, n_partitions=divisions)


def run(seed, algorithm, problem, genes, objectives, generations, population=None, divisions=None,
        crossover_rate=0.9, crossover_eta=15.0, offspring=None):
    """One run; returns (seconds, front, evaluations). `generations` counts the children's
    generations; pymoo's n_gen counts the initial population as one."""
    _pymoo()
    from pymoo.optimize import minimize

    operators = _operators(crossover_rate, crossover_eta, genes)
    if algorithm == "nsga2":
        from pymoo.algorithms.moo.nsga2 import NSGA2

        make = lambda: NSGA2(pop_size=population, **operators)  # noqa: E731
    elif algorithm == "nsga3":
        from pymoo.algorithms.moo.nsga3 import NSGA3

        make = lambda: NSGA3(ref_dirs=_directions(objectives, divisions), pop_size=population, **operators)  # noqa: E731
    elif algorithm == "moead":
        from pymoo.algorithms.moo.moead import MOEAD
        from pymoo.decomposition.tchebicheff import Tchebicheff

        make = lambda: MOEAD(ref_dirs=_directions(objectives, divisions), n_neighbors=20,  # noqa: E731
                             decomposition=Tchebicheff(), prob_neighbor_mating=0.9, **operators)
    elif algorithm == "sms_emoa":
        from pymoo.algorithms.moo.sms import SMSEMOA

        make = lambda: SMSEMOA(pop_size=population, n_offsprings=offspring or population, **operators)  # noqa: E731
    elif algorithm == "spea2":
        from pymoo.algorithms.moo.spea2 import SPEA2

        make = lambda: SPEA2(pop_size=population, **operators)  # noqa: E731
    else:
        raise Unavailable(f"no pymoo side for {algorithm}")

    def go():
        return minimize(_problem(problem, genes, objectives), make(), ("n_gen", generations + 1), seed=seed,
                        verbose=False)

    seconds, result = stopwatch(go)
    return seconds, result.F, result.algorithm.evaluator.n_eval
