import json

import pytest

import quorlane
from run_support import BOUNDS, sphere_problem

GA = {"type": "ga", "population_size": 12, "seed": 5, "select": {"type": "tournament", "size": 2},
      "crossover": {"type": "blend", "alpha": 0.5}, "mutate": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}}


def outcome(algorithm):
    config = json.dumps({"genome": {"type": "real", "bounds": BOUNDS}, "algorithm": algorithm,
                         "objectives": ["minimize"], "stop": {"generations": 6}})
    result = quorlane.run(config, None, problem=sphere_problem())
    del result["seconds"]
    result["best_genome"] = result["best_genome"].tolist()
    return result


# (settings with keys omitted, the same with the defaults written out, a setting that
# must change the run)
DEFAULTS = [
    ({**GA}, {**GA, "crossover_rate": 0.9, "mutation_rate": 1.0, "parallel_breeding": False,
              "scheme": {"type": "generational", "elitism": 1}},
     {**GA, "scheme": {"type": "generational", "elitism": 3}}),
    ({**GA, "mutation_rate": 0.2}, {**GA, "crossover_rate": 0.9, "mutation_rate": 0.2}, {**GA, "mutation_rate": 0.3}),
    ({"type": "de", "seed": 5}, {"type": "de", "seed": 5, "population_size": 100, "parallel_breeding": False,
                                 "strategy": {"max_p": 0.2, "archive": 1.0}, "control": {"memory": 100},
                                 "restarts": {"tolerance": 1e-12, "patience": 200}},
     {"type": "de", "seed": 5, "strategy": "best1"}),
    ({"type": "de", "seed": 5, "l_shade": 5000},
     {"type": "de", "seed": 5, "l_shade": 5000, "population_size": 18 * len(BOUNDS), "restarts": "never",
      "strategy": {"p": 0.11, "archive": 2.6}, "control": {"memory": 6}},
     {"type": "de", "seed": 5, "l_shade": 5000, "population_size": 40}),
    ({"type": "de", "seed": 5, "restarts": "never"},
     {"type": "de", "seed": 5, "population_size": 100, "control": {"memory": 100}},
     {"type": "de", "seed": 5, "control": {"f": 0.5, "cr": 0.9}}),
    ({"type": "es", "parents": 4, "offspring": 12, "seed": 5},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "selection": "comma", "step_sizes": "per_gene",
      "initial_step": 0.3, "parallel_breeding": False},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "rho": 2}),
    # Neither `recombination` nor `rho`: every child mixes all 4 parents intermediately,
    # not one parent per child.
    ({"type": "es", "parents": 4, "offspring": 12, "seed": 5},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "recombination": "intermediate", "rho": 4},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "rho": 1}),
    ({"type": "es", "parents": 4, "offspring": 12, "seed": 5, "rho": 2},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "rho": 2, "recombination": "intermediate"},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "rho": 2, "recombination": "dominant"}),
    ({"type": "es", "parents": 4, "offspring": 12, "seed": 5, "recombination": "dominant"},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "recombination": "dominant", "rho": 4},
     {"type": "es", "parents": 4, "offspring": 12, "seed": 5, "recombination": "dominant", "rho": 3}),
    ({"type": "cmaes", "seed": 5},
     {"type": "cmaes", "seed": 5, "restarts": "never", "initial_step": 0.3, "covariance": "full", "min_step": 0.0},
     {"type": "cmaes", "seed": 5, "covariance": "diagonal"}),
    ({"type": "open_es", "population_size": 8, "seed": 5},
     {"type": "open_es", "population_size": 8, "seed": 5, "sigma": 0.02, "weight_decay": 0.0,
      "evaluate_mean": False, "parallel_breeding": False,
      "optimizer": {"type": "adam", "learning_rate": 0.01, "beta1": 0.9, "beta2": 0.999}},
     {"type": "open_es", "population_size": 8, "seed": 5,
      "optimizer": {"type": "sgd", "learning_rate": 0.01, "momentum": 0.9}}),
    ({"type": "pso", "population_size": 8, "seed": 5}, {"type": "pso", "population_size": 8, "seed": 5},
     {"type": "pso", "population_size": 8, "seed": 5, "ring": 1}),
]


@pytest.mark.parametrize("omitted, written, other", DEFAULTS)
def test_omitted_keys_take_their_defaults(omitted, written, other):
    assert outcome(omitted) == outcome(written)
    assert outcome(other) != outcome(omitted)


GA_REFUSALS = [
    ({"select": {"type": "rank", "pressure": 2.5}}, "invalid setting `Rank.pressure`: must be between 1 and 2, got 2.5"),
    ({"select": {"type": "tarpeian", "rate": 0.5, "select": {"type": "tarpeian", "rate": 0.5,
                                                            "select": {"type": "random"}}}},
     "invalid setting `Tarpeian.select`: a selection other than Tarpeian"),
    ({"select": {"type": "tarpeian", "rate": 0.5, "select": {"type": "tournament", "size": 0}}},
     "invalid setting `Tournament.size`: must be between 1 and 16777216, got 0"),
    ({"crossover": {"type": "point", "points": 0}}, "invalid setting `PointCrossover.points`: must be at least 1"),
    ({"crossover": {"type": "simulated_binary", "eta": -1.0}},
     "invalid setting `SimulatedBinaryCrossover.eta`: must be 0 or more and finite, got -1"),
    ({"crossover": {"type": "differential_evolution", "f": 0.5, "cr": 0.9}},
     "DifferentialEvolutionCrossover works with Moead only; use SimulatedBinaryCrossover"),
    ({"mutate": {"type": "gaussian", "sigma": 0.1, "rate": 0.5, "count": 1}},
     "a mutation needs either `rate` (per gene) or `count` (genes)"),
    ({"mutate": {"type": "gaussian", "sigma": 0.0, "rate": 1.5}},
     "invalid setting `GaussianMutation.rate`: must be greater than 0 and at most 1, got 1.5"),
    ({"mutate": {"type": "gaussian", "sigma": 0.0, "rate": 0.2}},
     "invalid setting `GaussianMutation.sigma`: must be positive and finite, got 0"),
    ({"mutate": {"type": "swap", "count": 1}},
     "SwapMutation doesn't work with real genomes; use PolynomialMutation, GaussianMutation or UniformMutation"),
    ({"population_size": 0}, "invalid setting `population_size`: must be at least 1"),
    ({"crossover_rate": 1.5}, "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"),
]


@pytest.mark.parametrize("change, message", GA_REFUSALS)
def test_ga_operator_refusals(change, message):
    config = json.dumps({"genome": {"type": "real", "bounds": BOUNDS}, "algorithm": {**GA, **change},
                         "objectives": ["minimize"], "stop": {"generations": 2}})
    with pytest.raises(ValueError) as caught:
        quorlane.run(config, None)
    assert str(caught.value) == message


def test_ga_checks_its_operators_before_the_objectives():
    for change, message in [({}, "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead "
                                 "or SmsEmoa for several"),
                            ({"crossover": {"type": "cycle"}},
                             "CycleCrossover doesn't work with real genomes; use SimulatedBinaryCrossover, "
                             "BlendCrossover, ArithmeticCrossover, UniformCrossover, PointCrossover or NoCrossover")]:
        config = json.dumps({"genome": {"type": "real", "bounds": BOUNDS}, "algorithm": {**GA, **change},
                             "objectives": ["minimize", "minimize"], "stop": {"generations": 2}})
        with pytest.raises(ValueError) as caught:
            quorlane.run(config, None)
        assert str(caught.value) == message
