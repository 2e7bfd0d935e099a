import json

import numpy as np
import pytest

import quorlane

SELECT = {"type": "tournament", "size": 2}
BIT_FLIP = {"type": "bit_flip", "rate": 0.1}
GA = {"type": "ga", "population_size": 4, "select": SELECT, "crossover": {"type": "uniform"}, "mutate": BIT_FLIP}
BINARY = {"type": "binary", "length": 3}
PERMUTATION = {"type": "permutation", "length": 3}

# The genome of each list kind, and a genetic algorithm that runs on it.
KINDS = {
    "binary": (BINARY, GA),
    "integer": ({"type": "integer", "bounds": [[0, 3]] * 3},
                dict(GA, mutate={"type": "uniform", "rate": 0.5})),
    "permutation": (PERMUTATION, dict(GA, crossover={"type": "order"}, mutate={"type": "swap", "count": 1})),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[0, 1]] * 3, "initial_step": 0.1},
                      dict(GA, mutate={"type": "self_adaptive"})),
}


def config(genome, algorithm, objectives=("minimize",)):
    return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": list(objectives),
                       "stop": {"generations": 2}})


def refusal(genome, algorithm, objectives=("minimize",)):
    with pytest.raises(ValueError) as info:
        quorlane.run(config(genome, algorithm, objectives), lambda x: 0.0)
    return str(info.value)


def multi(algorithm, crossover=None):
    """A multi-objective record with the binary genetic algorithm's operators."""
    record = {"type": algorithm, "variation": {"crossover": crossover or GA["crossover"], "mutate": GA["mutate"]}}
    record["population_size"] = 4
    return record


# genome, algorithm, objectives, message: each fault is reported in the fixed order
# genome, algorithm type, operators, objectives.
REFUSALS = [
    ({"type": "binary", "length": 0}, {"type": "de"}, 1,
     "invalid setting `Binary.length`: a binary genome needs at least 1 bit"),
    ({"type": "permutation", "length": 16777217}, {"type": "cmaes"}, 1,
     "invalid setting `Permutation.length`: must be at most 16777216 (2^24), got 16777217"),
    ({"type": "permutation", "length": 16777216}, {"type": "cmaes"}, 1, "Cmaes needs a Real genome"),
    ({"type": "integer", "bounds": [[0, 5], [3, 2]]}, {"type": "neat"}, 1,
     "invalid setting `Integer.bounds`: the range of gene 1 is empty: 3..=2"),
    ({"type": "integer", "bounds": []}, {"type": "neat"}, 1,
     "invalid setting `Integer.bounds`: an integer genome needs at least 1 gene"),
    ({"type": "adaptive_real", "bounds": [[0, 1]], "initial_step": 0}, {"type": "neat"}, 1,
     "invalid setting `AdaptiveReal.initial_step`: must be positive and finite, got 0"),
    ({"type": "adaptive_real", "bounds": [[1, 0]], "initial_step": 0}, {"type": "neat"}, 1,
     "invalid setting `Real.bounds`: the range of gene 0 is empty: 1.0..=0.0"),
    (PERMUTATION, {"type": "bo"}, 1, "Bo needs a Real or an Integer genome"),
    (BINARY, {"type": "ga", **{k: v for k, v in GA.items() if k != "type"}, "initial_genomes": []}, 1,
     "initial_genomes are the trees of a ql.gp.Gp genome"),
    (BINARY, dict(GA, crossover={"type": "order"}), 2,
     "OrderCrossover doesn't work with binary genomes; use UniformCrossover, PointCrossover or NoCrossover"),
    (BINARY, dict(GA, mutate={"type": "swap", "count": 1}), 2,
     "SwapMutation doesn't work with binary genomes; use BitFlip"),
    (BINARY, GA, 2, "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa "
                    "for several"),
    (BINARY, dict(GA, population_size=0), 1, "invalid setting `population_size`: must be at least 1"),
    (BINARY, dict(GA, mutate={"type": "bit_flip"}), 1,
     "a mutation needs either `rate` (per gene) or `count` (genes)"),
    (BINARY, dict(GA, crossover={"type": "point", "points": 0}), 1,
     "invalid setting `PointCrossover.points`: must be at least 1"),
    (PERMUTATION, {"type": "local_search", "neighbor": BIT_FLIP}, 2,
     "BitFlip doesn't work with permutation genomes; use SwapMutation, InversionMutation, InsertionMutation or "
     "ScrambleMutation"),
    (BINARY, multi("spea2", crossover={"type": "simulated_binary", "eta": 2}), 1,
     "SimulatedBinaryCrossover doesn't work with binary genomes; use UniformCrossover, PointCrossover or "
     "NoCrossover"),
    (BINARY, multi("nsga2"), 1, "multi-objective algorithms take 2 to 6 objectives, not 1"),
    (BINARY, multi("nsga2"), 7, "multi-objective algorithms take 2 to 6 objectives, not 7"),
    (BINARY, multi("sms_emoa"), 0, "multi-objective algorithms take 2 to 6 objectives, not 0"),
    (BINARY, {"type": "islands", "islands": [GA, {"type": "es", "parents": 2, "offspring": 4}]}, 1,
     "the islands are all Ga or all De"),
    (BINARY, {"type": "islands", "islands": [GA, {"type": "de"}]}, 1, "De needs a Real genome"),
    (BINARY, {"type": "islands", "islands": [GA, GA]}, 2,
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
]


@pytest.mark.parametrize("genome, algorithm, objectives, message", REFUSALS)
def test_refusals(genome, algorithm, objectives, message):
    assert refusal(genome, algorithm, ("minimize",) * objectives) == message


NEEDS_A_REAL_GENOME = [
    ("neat", "Neat evolves its own networks: it takes no genome"),
    ("de", "De needs a Real genome"), ("es", "Es needs a Real genome"), ("cmaes", "Cmaes needs a Real genome"),
    ("pso", "Pso needs a Real genome"), ("open_es", "OpenEs needs a Real genome"),
    ("first_order", "FirstOrder needs a Real genome"), ("nelder_mead", "NelderMead needs a Real genome"),
    ("mma", "Mma needs a Real genome"), ("lbfgsb", "Lbfgsb needs a Real genome"),
    ("continuation", "Continuation needs a Real genome"),
]


@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("algorithm, message", NEEDS_A_REAL_GENOME)
def test_algorithms_of_other_genomes(kind, algorithm, message):
    # The smallest record of each kind the configuration reads.
    records = {"neat": {"population_size": 4}, "es": {"parents": 2, "offspring": 4},
               "pso": {"population_size": 4}, "open_es": {"population_size": 4},
               "first_order": {"step": {"type": "gradient", "learning_rate": 0.1}},
               "continuation": {"algorithm": {"type": "first_order",
                                              "step": {"type": "gradient", "learning_rate": 0.1}},
                                "stages": 2}}
    record = {"type": algorithm, **records.get(algorithm, {})}
    assert refusal(KINDS[kind][0], record) == message


@pytest.mark.parametrize("kind", list(KINDS))
def test_a_genetic_algorithm_runs_on_every_list_kind(kind):
    genome, ga = KINDS[kind]
    result = quorlane.run(config(genome, dict(ga, seed=1)), lambda x: float(np.sum(x)))
    assert result["stop_reason"] == "generations" and result["generations"] == 2
    assert result["best_fitness"] == float(np.sum(result["best_genome"]))
    assert result["best_genome"].shape == (3,)
