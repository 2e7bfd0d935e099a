"""Symbolic regression runs against gplearn and DEAP at an equal budget.

Koza-1, Koza-3, Nguyen-5 and Nguyen-9 on their training points, each side with the
budget of Koza's setting: population 500, 51 generations (the first included), tournaments
of 7, crossover probability 0.9, trees of depth at most 17, ramped half-and-half from
depth 2 to 6, the error without linear scaling. A run succeeds when its best tree is
within 0.01 of every training point.

- ours: `run` with a "gp" genome and the genetic algorithm (subtree crossover, subtree
  mutation at rate 0.1), the problem's `Regression` without linear scaling as the
  fitness, evaluated in C++ on the worker pool (on one thread with --serial);
- gplearn: `SymbolicRegressor` with the same set (exp added through `make_function`),
  crossover 0.9 and subtree, hoist and point mutation sharing 0.1; it has no depth limit;
- DEAP: `algorithms.eaSimple` with one-point crossover 0.9, uniform subtree mutation 0.1
  (full trees of depth 0 to 2), a static height limit of 17 on both, and the trees
  compiled to Python lambdas called once per point, as DEAP's symbolic-regression example.

Goal: at least 20 times faster than either at an equal or better success rate.

    python bench/gp_runs_bench.py [--seeds 30] [--gplearn-seeds 3] [--deap-seeds 10] [--serial]
    # our module on PYTHONPATH (a release build), the peers of bench/requirements.txt
"""

import argparse
import json
import math
import operator
import os
import random
import time
import warnings

import numpy as np

import quorlane as q
from peer_primitives import pdiv, pexp, plog

PROBLEMS = ("Koza-1", "Koza-3", "Nguyen-5", "Nguyen-9")
POPULATION, GENERATIONS, TOURNAMENT, CROSSOVER, MUTATION, DEPTH = 500, 51, 7, 0.9, 0.1, 17
TOLERANCE = 0.01
PARALLEL = True  # ours on the worker pool; --serial: on the calling thread only


def problem_data(name):
    problem = q.RegressionProblem(name)
    training = problem.dataset().training
    x = np.asarray(training.x, dtype=float)
    return problem, x, np.asarray(training.y, dtype=float)


def success(predicted, y):
    predicted = np.asarray(predicted, dtype=float)
    return bool(np.all(np.isfinite(predicted)) and np.max(np.abs(predicted - y)) <= TOLERANCE)


def ours(name, seed):
    problem, x, y = problem_data(name)
    fitness = q.Regression(problem.primitives(), problem.dataset(), linear_scaling=False)
    config = {
        "genome": {"type": "gp", "primitives": json.loads(problem.primitives()._json()), "max_depth": DEPTH,
                   "max_size": 4096, "init": {"type": "ramped_half_and_half", "depths": [2, 6]}},
        "algorithm": {"type": "ga", "population_size": POPULATION, "seed": seed,
                      "select": {"type": "tournament", "size": TOURNAMENT}, "crossover": {"type": "subtree"},
                      "mutate": {"type": "subtree"}, "crossover_rate": CROSSOVER, "mutation_rate": MUTATION},
        "objectives": ["minimize"],
        "stop": {"generations": GENERATIONS},
    }
    start = time.perf_counter()
    result = q.run(json.dumps(config), fitness, parallel=PARALLEL)
    seconds = time.perf_counter() - start
    points = x[:, 0] if x.shape[1] == 1 else x
    return seconds, success(result["best_genome"].evaluate(points), y)


def gplearn_run(name, seed):
    from gplearn.functions import make_function
    from gplearn.genetic import SymbolicRegressor

    _, x, y = problem_data(name)

    def pexp(a):
        with np.errstate(over="ignore"):
            return np.where(a < 100.0, np.exp(np.minimum(a, 100.0)), 0.0)

    exp = make_function(function=pexp, name="exp", arity=1)
    model = SymbolicRegressor(population_size=POPULATION, generations=GENERATIONS, tournament_size=TOURNAMENT,
                              init_depth=(2, 6), init_method="half and half",
                              function_set=("add", "sub", "mul", "div", "sin", "cos", exp, "log"),
                              metric="rmse", p_crossover=CROSSOVER, p_subtree_mutation=MUTATION / 3,
                              p_hoist_mutation=MUTATION / 3, p_point_mutation=MUTATION / 3,
                              parsimony_coefficient=0.0, stopping_criteria=0.0, const_range=None,
                              random_state=seed, n_jobs=1)
    start = time.perf_counter()
    model.fit(x, y)
    seconds = time.perf_counter() - start
    with np.errstate(all="ignore"):
        return seconds, success(model.predict(x), y)


def deap_run(name, seed):
    from deap import algorithms, base, creator, gp, tools

    _, x, y = problem_data(name)
    variables = x.shape[1]

    primitives = gp.PrimitiveSet("MAIN", variables)
    for function, arity in ((operator.add, 2), (operator.sub, 2), (operator.mul, 2), (pdiv, 2), (math.sin, 1),
                            (math.cos, 1), (pexp, 1), (plog, 1)):
        primitives.addPrimitive(function, arity)
    if not hasattr(creator, "FitnessMin"):
        creator.create("FitnessMin", base.Fitness, weights=(-1.0,))
        creator.create("Individual", gp.PrimitiveTree, fitness=creator.FitnessMin)
    toolbox = base.Toolbox()
    toolbox.register("expr", gp.genHalfAndHalf, pset=primitives, min_=2, max_=6)
    toolbox.register("individual", tools.initIterate, creator.Individual, toolbox.expr)
    toolbox.register("population", tools.initRepeat, list, toolbox.individual)
    toolbox.register("compile", gp.compile, pset=primitives)
    rows = [tuple(row) for row in x]

    def evaluate(individual):
        f = toolbox.compile(expr=individual)
        try:
            total = 0.0
            for row, target in zip(rows, y):
                total += (f(*row) - target) ** 2
            value = math.sqrt(total / len(rows))
        except (OverflowError, ValueError, ZeroDivisionError):
            value = math.inf
        return (value if math.isfinite(value) else math.inf,)

    toolbox.register("evaluate", evaluate)
    toolbox.register("select", tools.selTournament, tournsize=TOURNAMENT)
    toolbox.register("mate", gp.cxOnePoint)
    toolbox.register("expr_mut", gp.genFull, min_=0, max_=2)
    toolbox.register("mutate", gp.mutUniform, expr=toolbox.expr_mut, pset=primitives)
    limit = gp.staticLimit(key=operator.attrgetter("height"), max_value=DEPTH)
    toolbox.decorate("mate", limit)
    toolbox.decorate("mutate", limit)
    random.seed(seed)
    start = time.perf_counter()
    population = toolbox.population(n=POPULATION)
    hall = tools.HallOfFame(1)
    algorithms.eaSimple(population, toolbox, CROSSOVER, MUTATION, GENERATIONS - 1, halloffame=hall, verbose=False)
    seconds = time.perf_counter() - start
    f = toolbox.compile(expr=hall[0])
    predicted = []
    for row in rows:
        try:
            predicted.append(f(*row))
        except (OverflowError, ValueError, ZeroDivisionError):
            predicted.append(math.inf)
    return seconds, success(predicted, y)


SIDES = (("ours", ours), ("gplearn", gplearn_run), ("DEAP", deap_run))


def measure(seeds):
    """`seeds`: runs per problem of each side, by side name."""
    rows = []
    for name in PROBLEMS:
        row = {"problem": name}
        for side, run in SIDES:
            count = seeds[side]
            try:
                runs = [run(name, seed) for seed in range(count)]
            except ImportError as missing:
                row[side] = None
                print(f"  {side} skipped: {missing}")
                continue
            row[side] = (float(np.median([t for t, _ in runs])), sum(ok for _, ok in runs), count)
        rows.append(row)
        print(text_row(row), flush=True)
    return rows


def text_row(row):
    cells = [f"{row['problem']:9s}"]
    ours_time = row["ours"][0] if row.get("ours") else None
    for side, _ in SIDES:
        got = row.get(side)
        if got is None:
            cells.append(f"{side}: -")
            continue
        seconds, wins, count = got
        ratio = f", {seconds / ours_time:6.1f}x ours" if side != "ours" and ours_time else ""
        cells.append(f"{side}: {seconds:8.3f} s, {wins}/{count} solved{ratio}")
    return "  ".join(cells)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=int, default=30)
    parser.add_argument("--gplearn-seeds", type=int, default=3)
    parser.add_argument("--deap-seeds", type=int, default=10)
    parser.add_argument("--serial", action="store_true", help="evaluate our trees on one thread")
    args = parser.parse_args()
    global PARALLEL
    PARALLEL = not args.serial
    print(f"{os.cpu_count()} logical cores; median seconds per run, runs solved (every training point "
          f"within {TOLERANCE}); gplearn has no depth limit")
    warnings.simplefilter("ignore", RuntimeWarning)
    measure({"ours": args.seeds, "gplearn": args.gplearn_seeds, "DEAP": args.deap_seeds})


if __name__ == "__main__":
    main()
