"""DEAP: NSGA-II, NSGA-III and SPEA2 loops written the way its examples write them, on
its own (pure Python) ZDT1 and DTLZ2."""

import random
import time

from harness import Unavailable


def _deap():
    try:
        from deap import base, benchmarks, creator, tools
    except ImportError as error:
        raise Unavailable(f"deap is not installed: {error}")
    for k in (2, 3):
        if not hasattr(creator, f"BenchMinimum{k}"):
            creator.create(f"BenchMinimum{k}", base.Fitness, weights=(-1.0,) * k)
            creator.create(f"BenchPoint{k}", list, fitness=getattr(creator, f"BenchMinimum{k}"))
    return base, benchmarks, creator, tools


def _toolbox(problem, genes, objectives, crossover_eta):
    base, benchmarks, creator, tools = _deap()
    toolbox = base.Toolbox()
    point = getattr(creator, f"BenchPoint{objectives}")
    toolbox.register("gene", random.random)
    toolbox.register("individual", tools.initRepeat, point, toolbox.gene, genes)
    toolbox.register("population", tools.initRepeat, list, toolbox.individual)
    if problem == "zdt1":
        toolbox.register("evaluate", benchmarks.zdt1)
    else:
        toolbox.register("evaluate", benchmarks.dtlz2, obj=objectives)
    toolbox.register("mate", tools.cxSimulatedBinaryBounded, low=0.0, up=1.0, eta=crossover_eta)
    toolbox.register("mutate", tools.mutPolynomialBounded, low=0.0, up=1.0, eta=20.0, indpb=1.0 / genes)
    return toolbox, tools


class _Counter:
    def __init__(self, toolbox):
        self.n, self.evaluate = 0, toolbox.evaluate

    def __call__(self, population):
        invalid = [ind for ind in population if not ind.fitness.valid]
        self.n += len(invalid)
        for ind in invalid:
            ind.fitness.values = self.evaluate(ind)


def _vary(toolbox, parents, crossover_rate):
    """Clones, SBX on consecutive pairs at `crossover_rate`, polynomial mutation of every child."""
    children = [toolbox.clone(ind) for ind in parents]
    for a, b in zip(children[::2], children[1::2]):
        if random.random() <= crossover_rate:
            toolbox.mate(a, b)
        toolbox.mutate(a)
        toolbox.mutate(b)
        del a.fitness.values, b.fitness.values
    return children


def run(seed, algorithm, problem, genes, objectives, generations, population, divisions=None,
        crossover_rate=0.9, crossover_eta=15.0, time_generations_only=False):
    """One run; returns (seconds, front, evaluations). With `time_generations_only` the
    seconds leave out the initial population (its evaluation and first sort)."""
    toolbox, tools = _toolbox(problem, genes, objectives, crossover_eta)
    random.seed(seed)
    start = time.perf_counter()
    evaluate = _Counter(toolbox)
    pop = toolbox.population(n=population)
    evaluate(pop)
    if algorithm == "nsga2":
        pop = tools.selNSGA2(pop, population)  # assigns the crowding distances
    elif algorithm == "nsga3":
        points = tools.uniform_reference_points(objectives, divisions)
    elif algorithm != "spea2":
        raise Unavailable(f"no DEAP side for {algorithm}")
    loop_start = time.perf_counter()
    for _ in range(generations):
        if algorithm == "nsga2":
            children = _vary(toolbox, tools.selTournamentDCD(pop, len(pop)), crossover_rate)
            evaluate(children)
            pop = tools.selNSGA2(pop + children, population)
        elif algorithm == "nsga3":
            children = _vary(toolbox, random.sample(pop, len(pop)), crossover_rate)
            evaluate(children)
            pop = tools.selNSGA3(pop + children, population, points)
        else:
            children = _vary(toolbox, tools.selRandom(pop, len(pop)), crossover_rate)
            evaluate(children)
            pop = tools.selSPEA2(pop + children, population)
    end = time.perf_counter()
    front = [ind.fitness.values for ind in pop]
    return (end - loop_start) if time_generations_only else (end - start), front, evaluate.n
