"""DEAP's eaSimple on OneMax."""

import random

from harness import Outcome, Unavailable, stopwatch


def _creator_types(creator, base, tools):
    if not hasattr(creator, "BenchFitnessMax"):
        creator.create("BenchFitnessMax", base.Fitness, weights=(1.0,))
        creator.create("BenchIndividual", list, fitness=creator.BenchFitnessMax)


def onemax(seed, bits, population, generations, crossover_rate, mutation_rate, bit_rate, tournament):
    """The textbook DEAP set-up: lists of 0/1, tournament selection, one-point crossover,
    bit flips with a per-bit rate, eaSimple (generational, no elitism); a hall of fame of
    one keeps the best ever seen."""
    try:
        from deap import algorithms, base, creator, tools
    except ImportError as error:
        raise Unavailable(f"deap is not installed: {error}")
    _creator_types(creator, base, tools)

    def go():
        random.seed(seed)
        toolbox = base.Toolbox()
        toolbox.register("bit", random.randint, 0, 1)
        toolbox.register("individual", tools.initRepeat, creator.BenchIndividual, toolbox.bit, bits)
        toolbox.register("population", tools.initRepeat, list, toolbox.individual)
        toolbox.register("evaluate", lambda ind: (sum(ind),))
        toolbox.register("mate", tools.cxOnePoint)
        toolbox.register("mutate", tools.mutFlipBit, indpb=bit_rate)
        toolbox.register("select", tools.selTournament, tournsize=tournament)
        counter = {"n": 0}
        evaluate = toolbox.evaluate

        def counted(ind):
            counter["n"] += 1
            return evaluate(ind)

        toolbox.register("evaluate", counted)
        pop = toolbox.population(n=population)
        fame = tools.HallOfFame(1)
        algorithms.eaSimple(
            pop, toolbox, cxpb=crossover_rate, mutpb=mutation_rate, ngen=generations, halloffame=fame, verbose=False
        )
        return fame[0].fitness.values[0], counter["n"]

    seconds, (best, evaluations) = stopwatch(go)
    return Outcome(seconds, float(best), evaluations)
