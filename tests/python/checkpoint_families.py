"""One tiny run of each algorithm family that saves checkpoints, for the fault and kill
tests: `FAMILIES[name](generations)` gives the settings text and the run's other
arguments (fitness and keywords). Built-in problems where the family takes one, so the
runs are cheap; Python fitness where it needs its own (gradients with constraints,
networks, trees)."""

import json

import numpy as np

import quorlane
from gp_support import description

REAL = {"type": "real", "bounds": [[-3.0, 3.0]] * 3}
SPHERE = json.dumps({"type": "sphere", "dimensions": 3})
VALLEY = json.dumps({"type": "rosenbrock", "dimensions": 3})
ZDT1 = json.dumps({"type": "zdt1", "variables": 6})
DTLZ2 = json.dumps({"type": "dtlz2", "objectives": 3, "variables": 6})
SBX = {"crossover": {"type": "simulated_binary", "eta": 15.0},
       "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.3}}
GA = {"type": "ga", "population_size": 8, "select": {"type": "tournament", "size": 2}, **SBX}


def unused(x):
    raise AssertionError("the built-in problem evaluates the run")


def text(genome, algorithm, generations, objectives=("minimize",)):
    return json.dumps({"genome": genome, "algorithm": {**algorithm}, "objectives": list(objectives),
                       "stop": {"generations": generations}})


def single(algorithm, genome=REAL, fitness=unused, problem=SPHERE, **keywords):
    if fitness is unused:
        keywords["problem"] = problem
    return lambda generations: (text(genome, algorithm, generations), fitness, keywords)


def multi(algorithm, k=2):
    problem = ZDT1 if k == 2 else DTLZ2
    genome = {"type": "real", "bounds": [[0.0, 1.0]] * 6}
    record = {**algorithm, "variation": SBX}
    return lambda generations: (text(genome, record, generations, ["minimize"] * k), unused, {"problem": problem})


CENTRES = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])


def balls(x):
    """A sphere kept outside two balls, with its gradients."""
    g = ((x - CENTRES) ** 2).sum(axis=1) - 9.0
    return float(x @ x), 2.0 * x, g, 2.0 * (x - CENTRES)


XOR_IN = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
XOR_OUT = np.array([0.0, 1.0, 1.0, 0.0])


def xor(network):
    out = network.feed_forward().activate(XOR_IN)[:, 0]
    return 4.0 - float(((out - XOR_OUT) ** 2).sum())


KOZA1 = quorlane.RegressionProblem("Koza-1")
TREE = json.loads(description(KOZA1.primitives(), max_depth=6, max_size=40, depths=(1, 3)))
TREE_VARIATION = {"crossover": {"type": "subtree", "internal_rate": 0.8},
                  "mutate": {"type": "subtree", "max_depth": 2}}

FAMILIES = {
    "ga": single({**GA, "seed": 1}),
    "islands": single({"type": "islands", "islands": [{**GA, "seed": 2}, {**GA, "seed": 3}], "interval": 2,
                       "migrants": 1, "topology": "ring", "seed": 4}),
    "de": single({"type": "de", "population_size": 8, "seed": 5}),
    "es": single({"type": "es", "parents": 3, "offspring": 6, "seed": 6}),
    "pso": single({"type": "pso", "population_size": 8, "seed": 7}),
    "cmaes": single({"type": "cmaes", "restarts": "ipop", "seed": 8}),
    "open_es": single({"type": "open_es", "population_size": 6, "seed": 9}),
    "local_search": single({"type": "local_search", "neighbor": {"type": "gaussian", "sigma": 0.3, "rate": 0.5},
                            "neighbors": 3, "acceptance": {"type": "annealing", "initial_temperature": 1.0,
                                                           "cooling": 0.9}, "seed": 10}),
    "nelder_mead": single({"type": "nelder_mead", "restarts": 3, "tolerance": 0.05, "seed": 11}),
    "first_order": single({"type": "first_order", "step": {"type": "adam", "learning_rate": 0.05},
                           "gradients": "forward", "seed": 12}),
    "mma": single({"type": "mma", "method": "gcmma", "initial_genome": [4.0, 3.0, 2.0], "seed": 13},
                  genome={"type": "real", "bounds": [[0.0, 5.0]] * 3}, fitness=balls, combined_gradient=True,
                  constraints=2),
    "lbfgsb": single({"type": "lbfgsb", "gradients": "forward", "memory": 3, "restarts": 3, "seed": 14},
                     problem=VALLEY),
    "continuation": single({"type": "continuation", "stages": 5, "generations": 6, "keep": "state",
                            "algorithm": {"type": "lbfgsb", "gradients": "forward", "memory": 3, "seed": 15}},
                           problem=VALLEY, on_stage=lambda index: None),
    "bo": single({"type": "bo", "initial_points": 3, "raw_samples": 32, "acquisition_starts": 1,
                  "hyperparameter_starts": 1, "seed": 16}),
    "neat": lambda generations: (json.dumps({"genome": {"type": "network", "inputs": 2, "outputs": 1},
                                             "algorithm": {"type": "neat", "population_size": 12, "seed": 17},
                                             "objectives": ["maximize"], "stop": {"generations": generations}}),
                                 xor, {}),
    "tree_ga": lambda generations: (text(TREE, {"type": "ga", "population_size": 10, "seed": 18,
                                                "select": {"type": "tournament", "size": 3}, **TREE_VARIATION},
                                         generations), KOZA1, {}),
    "nsga2": multi({"type": "nsga2", "population_size": 8, "seed": 19}),
    "nsga3": multi({"type": "nsga3", "population_size": 8, "seed": 20,
                    "reference_directions": quorlane.das_dennis(3, 3).tolist()}, k=3),
    "moead": multi({"type": "moead", "weights": quorlane.das_dennis(2, 7).tolist(), "neighbors": 3,
                    "seed": 21}),
    "moead_de": lambda generations: (
        text({"type": "real", "bounds": [[0.0, 1.0]] * 6},
             {"type": "moead", "weights": quorlane.das_dennis(2, 7).tolist(), "neighbors": 3, "seed": 22,
              "variation": {"crossover": {"type": "differential_evolution", "f": 0.5, "cr": 0.9, "repair": "random"},
                            "mutate": SBX["mutate"]}}, generations, ["minimize"] * 2), unused, {"problem": ZDT1}),
    "spea2": multi({"type": "spea2", "population_size": 8, "seed": 23}),
    "sms_emoa": multi({"type": "sms_emoa", "population_size": 8, "offspring": 2, "seed": 24}),
}


def without_seconds(result):
    """The result dict without `seconds`, arrays as lists, so two can be compared."""
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in result.items() if k != "seconds"}


def run(name, generations, **more):
    config, fitness, keywords = FAMILIES[name](generations)
    return quorlane.run(config, fitness, **keywords, **more)
