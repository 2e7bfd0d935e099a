"""SMS-EMOA and SPEA2 through `run`: the result dict for every genome family and
objective count, one dict whatever the evaluation mode, the refusals in their order,
infeasible fronts, and the quality on ZDT1 and three-objective DTLZ2 (medians of five
seeds against the peer figures)."""

import json
import statistics

import numpy as np
import pytest

import quorlane
from multi_support import FAMILIES, KEYS, Counted, assert_non_dominated, objectives, run, same

ALGORITHMS = ["sms_emoa", "spea2"]


def config(algorithm, family, k=2, population=12, seed=7, stop=None, **settings):
    genome, crossover, mutate = FAMILIES[family][:3]
    variation = {"crossover": crossover, "mutate": mutate}
    for key in ("crossover_rate", "mutation_rate"):
        if key in settings:
            variation[key] = settings.pop(key)
    record = {"type": algorithm, "population_size": population, "seed": seed, "variation": variation, **settings}
    return json.dumps({"genome": genome, "algorithm": record, "objectives": ["minimize"] * k,
                       "stop": {"generations": 6} if stop is None else stop})


@pytest.mark.parametrize("algorithm", ALGORITHMS)
@pytest.mark.parametrize("family", FAMILIES)
def test_every_family_gives_the_front_dict(algorithm, family):
    k = 3 if family in ("real", "integer") else 2
    fitness = Counted(k)
    result = run(config(algorithm, family, k), fitness)
    assert list(result) == KEYS
    dtype, width = FAMILIES[family][3:]
    genomes, values, violations = result["front_genomes"], result["front_objectives"], result["front_violations"]
    n = len(violations)
    assert 1 <= n <= 12
    assert genomes.dtype == dtype and genomes.shape == (n, width)
    assert values.shape == (n, k) and violations.tolist() == [0.0] * n
    assert values.tolist() == [objectives(row, k) for row in genomes]
    assert_non_dominated(values)
    assert len({row.tobytes() for row in genomes}) == n
    assert result["evaluations"] == fitness.genomes
    assert result["generations"] == 6 and result["stop_reason"] == "generations"
    if family == "permutation":
        assert all(sorted(row) == list(range(6)) for row in genomes)
    if family == "adaptive_real":
        assert np.all((genomes >= 0) & (genomes <= 1))
    if family == "integer":
        assert np.all((genomes >= 0) & (genomes <= 9))


@pytest.mark.parametrize("algorithm", ALGORITHMS)
@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
def test_one_seed_one_dict_serial_batch_and_parallel(algorithm, k):
    text = config(algorithm, "real", k, population=16, stop={"generations": 8})
    serial = run(text, Counted(k))
    same(serial, run(text, Counted(k, batch=True), "batch"))
    same(serial, run(text, Counted(k), "parallel"))
    assert serial["front_objectives"].shape[1] == k


def test_sms_emoa_offspring_sets_the_evaluations():
    # Without duplicates among real children every child is evaluated.
    result = run(config("sms_emoa", "real", 2, population=10, offspring=3), Counted(2))
    assert result["evaluations"] == 10 + 6 * 3
    result = run(config("sms_emoa", "real", 2, population=10, offspring=25), Counted(2))
    assert result["evaluations"] == 10 + 6 * 25


@pytest.mark.parametrize("algorithm", ALGORITHMS)
def test_builtin_problem_front_is_what_evaluate_gives(algorithm):
    problem = json.dumps({"type": "dtlz2", "objectives": 4})
    text = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * 13},
                       "algorithm": {"type": algorithm, "population_size": 20, "seed": 5,
                                     "variation": {"crossover": FAMILIES["real"][1], "mutate": FAMILIES["real"][2]}},
                       "objectives": ["minimize"] * 4, "stop": {"generations": 10}})
    result = quorlane.run(text, None, problem=problem)
    assert np.array_equal(result["front_objectives"], quorlane.evaluate(problem, result["front_genomes"]))
    same(result, quorlane.run(text, None, problem=problem, parallel=True))


def infeasible(x):
    """Two objectives and a violation that no genome escapes, equal for half the genomes,
    so that the front that overflows is one of infeasible members."""
    values = objectives(x, 2)
    return values, 1.0 + float(x[0] > 0.5)


@pytest.mark.parametrize("algorithm", ALGORITHMS)
def test_infeasible_fronts_are_reproducible(algorithm):
    text = config(algorithm, "real", 2, population=10, stop={"generations": 5})
    first = run(text, infeasible)
    same(first, run(text, infeasible))
    same(first, run(text, infeasible, "parallel"))
    other = run(config(algorithm, "real", 2, population=10, seed=8, stop={"generations": 5}), infeasible)
    assert other["front_genomes"].tobytes() != first["front_genomes"].tobytes()
    assert np.all(first["front_violations"] > 0)
    # Every member is infeasible: the front is the least violation alone.
    assert len(set(first["front_violations"].tolist())) == 1


def refusal(algorithm, family="real", **settings):
    return config(algorithm, family, **settings)


REFUSALS = [
    ("sms_emoa", dict(population=1), "invalid setting `population_size`: SMS-EMOA needs at least 2 individuals, got 1"),
    ("sms_emoa", dict(population=16777217),
     "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"),
    ("sms_emoa", dict(offspring=0), "invalid setting `offspring`: must be at least 1"),
    ("sms_emoa", dict(offspring=16777217), "invalid setting `offspring`: must be at most 16777216 (2^24), got 16777217"),
    ("sms_emoa", dict(population=1, offspring=0),
     "invalid setting `population_size`: SMS-EMOA needs at least 2 individuals, got 1"),
    ("sms_emoa", dict(offspring=0, crossover_rate=1.5), "invalid setting `offspring`: must be at least 1"),
    ("sms_emoa", dict(crossover_rate=1.5), "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"),
    ("spea2", dict(population=1), "invalid setting `population_size`: SPEA2 needs at least 2 individuals, got 1"),
    ("spea2", dict(population=16777217),
     "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"),
    ("spea2", dict(population=5793),
     "invalid setting `population_size`: the archive and its children, 11586 members, need a distance matrix of "
     "134235396 values, above the limit of 134217728"),
    ("spea2", dict(population=1, crossover_rate=1.5),
     "invalid setting `population_size`: SPEA2 needs at least 2 individuals, got 1"),
    ("spea2", dict(crossover_rate=0.0, mutation_rate=0.0),
     "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a copy "
     "of a parent"),
    ("spea2", dict(k=7), "multi-objective algorithms take 2 to 6 objectives, not 7"),
    ("sms_emoa", dict(k=1), "multi-objective algorithms take 2 to 6 objectives, not 1"),
]


@pytest.mark.parametrize("algorithm, settings, message", REFUSALS)
def test_refusals_in_order(algorithm, settings, message):
    with pytest.raises(ValueError) as caught:
        run(config(algorithm, "real", **settings), Counted(2))
    assert str(caught.value) == message


def test_spea2_population_5792_passes_the_matrix_check():
    # Refused later, by the fitness it is given; the construction itself went through.
    def no_fitness(x):
        raise KeyError("reached")

    with pytest.raises(KeyError):
        run(config("spea2", "real", population=5792), no_fitness)


# Quality: SBX eta 15 at rate 0.9, polynomial eta 20 at 1/n, medians of five seeds.
def quality(algorithm, problem, n, k, population, generations, seed):
    text = json.dumps({
        "genome": {"type": "real", "bounds": [[0.0, 1.0]] * n},
        "algorithm": {"type": algorithm, "population_size": population, "seed": seed,
                      "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0}, "crossover_rate": 0.9,
                                    "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1 / n}}},
        "objectives": ["minimize"] * k, "stop": {"generations": generations}})
    result = quorlane.run(text, None, problem=json.dumps(problem))
    values = result["front_objectives"]
    return quorlane.indicator("hypervolume", values, np.array([[1.1] * k]), ["minimize"] * k)


QUALITY = [
    ("sms_emoa", {"type": "zdt1", "variables": 30}, 30, 2, 100, 0.8705),
    ("sms_emoa", {"type": "dtlz2", "objectives": 3}, 12, 3, 92, 0.753),
    ("spea2", {"type": "zdt1", "variables": 30}, 30, 2, 100, 0.869),
    ("spea2", {"type": "dtlz2", "objectives": 3}, 12, 3, 92, 0.72),
]


@pytest.mark.parametrize("algorithm, problem, n, k, population, threshold", QUALITY)
def test_quality_median_of_five_seeds(algorithm, problem, n, k, population, threshold):
    volumes = [quality(algorithm, problem, n, k, population, 250, seed) for seed in range(1, 6)]
    assert statistics.median(volumes) >= threshold, volumes


@pytest.mark.parametrize("algorithm", ALGORITHMS)
def test_omitted_settings_take_their_defaults(algorithm):
    written = {"crossover_rate": 0.9, "mutation_rate": 1.0, "eliminate_duplicates": True}
    extra = {"offspring": 12} if algorithm == "sms_emoa" else {}
    omitted = json.loads(config(algorithm, "integer", 2))
    full = json.loads(config(algorithm, "integer", 2, **extra))
    full["algorithm"]["variation"].update(written)
    same(run(json.dumps(omitted), Counted(2)), run(json.dumps(full), Counted(2)))
