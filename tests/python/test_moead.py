"""MOEA/D through `run`: every genome family and MOEA/D-DE, 2 to 6 objectives, serial,
batch and parallel evaluation, the defaults, the refusals in order, and the quality
reached on ZDT1 and DTLZ1 (hypervolume by moocore, medians of five seeds)."""

import json

import moocore
import numpy as np
import pytest

import quorlane
from multi_support import FAMILIES as GENOME_FAMILIES, KEYS, PM, objectives

DE = {"type": "differential_evolution", "f": 0.5, "cr": 0.9}

# family: (genome record, crossover, mutation): NSGA-II's families, and the real genome
# with the differential-evolution crossover of MOEA/D-DE.
FAMILIES = {family: row[:3] for family, row in GENOME_FAMILIES.items()} | {
    "real_de": (GENOME_FAMILIES["real"][0], DE, PM)}

# Small lattices of about ten weight vectors per objective count.
DIVISIONS = {2: 9, 3: 3, 4: 2, 5: 2, 6: 1}


def weights(k, divisions=None):
    return quorlane.das_dennis(k, DIVISIONS[k] if divisions is None else divisions).tolist()


def config(family="real", k=2, seed=7, stop=None, variation=None, objectives=None, **algorithm):
    genome, crossover, mutate = FAMILIES[family]
    record = {"type": "moead", "weights": weights(k), "neighbors": 4, "seed": seed,
              "variation": {"crossover": crossover, "mutate": mutate, **(variation or {})}}
    record.update(algorithm)
    return json.dumps({"genome": genome, "algorithm": record,
                       "objectives": objectives if objectives is not None else ["minimize"] * k,
                       "stop": {"generations": 6} if stop is None else stop})


def fitness(k, mode):
    if mode == "batch":
        return lambda xs: (np.array([objectives(row, k) for row in xs], dtype=np.float64), None)
    return lambda x: objectives(x, k)


def same(a, b):
    assert list(a) == list(b) == KEYS
    for key in KEYS:
        if key == "seconds":
            continue
        if isinstance(a[key], np.ndarray):
            assert a[key].dtype == b[key].dtype and np.array_equal(a[key], b[key]), key
        else:
            assert a[key] == b[key], key


def check_genomes(family, rows):
    genome = FAMILIES[family][0]
    if family in ("real", "real_de", "adaptive_real"):
        assert rows.dtype == np.float64 and rows.shape[1] == len(genome["bounds"])
        assert np.all((rows >= 0.0) & (rows <= 1.0))
    elif family == "integer":
        assert rows.dtype == np.int64 and np.all((rows >= 0) & (rows <= 9))
    elif family == "binary":
        assert rows.dtype == np.bool_ and rows.shape[1] == 70
    else:
        assert rows.dtype == np.int64
        for row in rows:
            assert sorted(row.tolist()) == list(range(6))


@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
@pytest.mark.parametrize("family", list(FAMILIES))
def test_one_seed_one_dict_in_every_mode(family, k):
    text = config(family, k)
    serial = quorlane.run(text, fitness(k, "serial"))
    assert list(serial) == KEYS and serial["stop_reason"] == "generations" and serial["generations"] == 6
    assert serial["front_objectives"].shape[1] == k and len(serial["front_objectives"]) >= 1
    check_genomes(family, serial["front_genomes"])
    for row, genome in zip(serial["front_objectives"].tolist(), serial["front_genomes"]):
        assert row == objectives(genome, k)
    same(serial, quorlane.run(text, fitness(k, "batch"), batch=True))
    same(serial, quorlane.run(text, fitness(k, "parallel"), parallel=True))


@pytest.mark.parametrize("family", ["real", "real_de", "binary"])
def test_omitted_keys_take_their_defaults(family):
    genome, crossover, mutate = FAMILIES[family]

    def text(extra, variation):
        record = {"type": "moead", "weights": weights(2, 29), "seed": 3,
                  "variation": {"crossover": crossover, "mutate": mutate, **variation}, **extra}
        return json.dumps({"genome": genome, "algorithm": record, "objectives": ["minimize"] * 2,
                           "stop": {"generations": 8}})

    omitted = quorlane.run(text({}, {}), fitness(2, "serial"))
    written = {"neighbors": 20, "neighbor_mating": 0.9, "max_replacements": 2,
               "decomposition": {"type": "tchebycheff"}}
    same(omitted, quorlane.run(text(written, {"crossover_rate": 1.0, "mutation_rate": 1.0}), fitness(2, "serial")))
    # Each default matters: another value gives another run.
    for extra, variation in [({"neighbors": 5}, {}), ({"neighbor_mating": 0.5}, {}), ({"max_replacements": 1}, {}),
                             ({"decomposition": {"type": "pbi", "theta": 5.0}}, {}), ({}, {"crossover_rate": 0.5}),
                             ({}, {"mutation_rate": 0.5})]:
        other = quorlane.run(text(extra, variation), fitness(2, "serial"))
        assert not np.array_equal(other["front_objectives"], omitted["front_objectives"]), (extra, variation)


def test_differential_evolution_defaults_and_repair():
    base = quorlane.run(config("real_de"), fitness(2, "serial"))
    genome, _, mutate = FAMILIES["real_de"]
    record = json.loads(config("real_de"))
    record["algorithm"]["variation"]["crossover"] = {**DE, "repair": "bounce"}
    same(base, quorlane.run(json.dumps(record), fitness(2, "serial")))
    record["algorithm"]["variation"]["crossover"] = {**DE, "repair": "random"}
    other = quorlane.run(json.dumps(record), fitness(2, "serial"))
    assert not np.array_equal(other["front_objectives"], base["front_objectives"])
    for f, cr in [(2.0, 0.0), (2.0, 1.0)]:
        record["algorithm"]["variation"]["crossover"] = {"type": "differential_evolution", "f": f, "cr": cr}
        assert list(quorlane.run(json.dumps(record), fitness(2, "serial"))) == KEYS


def test_three_weight_vectors_make_three_members():
    sizes = []

    def observe(generation, evaluations, seconds, front_size, population, front):
        sizes.append(population.values().shape[0])
        return True

    text = config("real_de", weights=[[1, 0], [0.5, 0.5], [0, 1]], neighbors=None, stop={"generations": 2})
    record = json.loads(text)
    del record["algorithm"]["neighbors"]
    result = quorlane.run(json.dumps(record), fitness(2, "serial"), on_generation=observe)
    assert sizes[0] == 3 and result["evaluations"] <= 9


DUPLICATES = "Moead has no eliminate_duplicates: it replaces its neighbors one child at a time"
BOTH_ZERO = ("invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would "
             "be a copy of a parent")


@pytest.mark.parametrize("family", ["real", "real_de", "integer"])
@pytest.mark.parametrize("k, change, message", [
    (3, {"weights": [[1, 0, 0], [0.5, 0.5]], "variation": {"eliminate_duplicates": True}},
     "each row of `weights` has a value per objective, 3, not 2"),
    (3, {"weights": [[1, 0, 0], [0, 1, 0, 0]]}, "each row of `weights` has a value per objective, 3, not 4"),
    (2, {"variation": {"eliminate_duplicates": False}, "neighbors": 1}, DUPLICATES),
    (2, {"variation": {"eliminate_duplicates": True}}, DUPLICATES),
    (2, {"weights": [], "neighbors": 1}, "invalid setting `weights`: MOEA/D needs at least 2 weight vectors, got 0"),
    (2, {"weights": [[1, 0]]}, "invalid setting `weights`: MOEA/D needs at least 2 weight vectors, got 1"),
    (2, {"weights": [[1, 0], [0, 0]]},
     "invalid setting `weights`: must be non-negative, finite and not all 0, got [0.0, 0.0]"),
    (2, {"neighbors": 1, "neighbor_mating": 2}, "invalid setting `neighbors`: at least 2, got 1"),
    (2, {"neighbor_mating": 1.5}, "invalid setting `neighbor_mating`: must be between 0 and 1, got 1.5"),
    (2, {"max_replacements": 0}, "invalid setting `max_replacements`: must be at least 1"),
    (2, {"decomposition": {"type": "pbi", "theta": -1.0}},
     "invalid setting `Pbi.theta`: must be 0 or more and finite, got -1"),
    (2, {"variation": {"crossover_rate": 1.5}}, "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"),
    (2, {"variation": {"crossover_rate": 0.0, "mutation_rate": 0.0}}, BOTH_ZERO),
    (7, {}, "multi-objective algorithms take 2 to 6 objectives, not 7"),
])
def test_refusals_in_order(family, k, change, message):
    record = json.loads(config(family, 2))
    algorithm = record["algorithm"]
    for key, value in change.items():
        if key == "variation":
            algorithm["variation"].update(value)
        else:
            algorithm[key] = value
    record["objectives"] = ["minimize"] * k
    with pytest.raises(ValueError) as raised:
        quorlane.run(json.dumps(record), fitness(k, "serial"))
    assert str(raised.value) == message


@pytest.mark.parametrize("k", [0, 1, 7])
@pytest.mark.parametrize("crossover, message", [
    ({"type": "differential_evolution", "f": 3.0, "cr": 0.5},
     "invalid setting `DifferentialEvolutionCrossover.f`: must be greater than 0 and at most 2, got 3"),
    ({"type": "differential_evolution", "f": 0.0, "cr": 0.5},
     "invalid setting `DifferentialEvolutionCrossover.f`: must be greater than 0 and at most 2, got 0"),
    ({"type": "differential_evolution", "f": 0.5, "cr": 1.5},
     "invalid setting `DifferentialEvolutionCrossover.cr`: must be between 0 and 1, got 1.5"),
    (DE, "multi-objective algorithms take 2 to 6 objectives, not {k}"),
])
def test_differential_evolution_checks_its_crossover_before_the_objectives(k, crossover, message):
    record = json.loads(config("real_de", 2))
    record["algorithm"]["variation"]["crossover"] = crossover
    record["objectives"] = ["minimize"] * k
    with pytest.raises(ValueError) as raised:
        quorlane.run(json.dumps(record), fitness(2, "serial"))
    assert str(raised.value) == message.format(k=k)


@pytest.mark.parametrize("key", ["neighbours", "Neighbors", "population_size", ""])
def test_unknown_keys_are_refused(key):
    record = json.loads(config("real", 2))
    record["algorithm"][key] = 4
    with pytest.raises(ValueError) as raised:
        quorlane.run(json.dumps(record), fitness(2, "serial"))
    assert (f"unknown field `{key}`, expected one of `weights`, `neighbors`, `neighbor_mating`, `max_replacements`, "
            "`decomposition`, `seed`, `variation`") in str(raised.value)


def test_maximised_objectives_keep_their_sign():
    text = config("real", 2, objectives=["maximize", "minimize"])
    result = quorlane.run(text, lambda x: [float(x[0]), float(x[1])])
    values = result["front_objectives"]
    for row, genome in zip(values.tolist(), result["front_genomes"].tolist()):
        assert row == genome[:2]
    # Nothing on the front is beaten under max f1, min f2.
    for a in values:
        for b in values:
            assert not (a[0] >= b[0] and a[1] <= b[1] and (a[0] > b[0] or a[1] < b[1]))


# ----- quality, against the published peer figures

ZDT1 = json.dumps({"type": "zdt1", "variables": 30})
DTLZ1 = json.dumps({"type": "dtlz1", "objectives": 3, "variables": 7})


def quality_config(n, k, divisions, generations, seed, crossover, **algorithm):
    record = {"type": "moead", "weights": quorlane.das_dennis(k, divisions).tolist(), "seed": seed,
              "variation": {"crossover": crossover, "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1.0 / n}},
              **algorithm}
    return json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * n}, "algorithm": record,
                       "objectives": ["minimize"] * k, "stop": {"generations": generations}})


GENERIC = dict(crossover={"type": "simulated_binary", "eta": 20.0}, neighbors=20, neighbor_mating=0.9,
               max_replacements=20, decomposition={"type": "tchebycheff"})
DIFFERENTIAL = dict(crossover={"type": "differential_evolution", "f": 0.5, "cr": 1.0, "repair": "bounce"})


@pytest.mark.parametrize("settings, problem, n, k, divisions, generations, reference, threshold", [
    (GENERIC, ZDT1, 30, 2, 99, 250, 1.1, 0.866),
    (GENERIC, DTLZ1, 7, 3, 12, 400, 1.0, 0.94),
    (DIFFERENTIAL, ZDT1, 30, 2, 99, 250, 1.1, 0.84),
    # pygmo floors a zero Tchebycheff weight at 1e-4; without a floor the subproblems on the
    # lattice's edges keep weakly dominated members on DTLZ1 (median 0.9087 over these seeds).
    (DIFFERENTIAL, DTLZ1, 7, 3, 12, 400, 1.0, 0.90),
], ids=["moead-zdt1", "moead-dtlz1", "moead_de-zdt1", "moead_de-dtlz1"])
def test_quality_median_of_five_seeds(settings, problem, n, k, divisions, generations, reference, threshold):
    volumes = []
    for seed in range(1, 6):
        text = quality_config(n, k, divisions, generations, seed, **settings)
        result = quorlane.run(text, None, problem=problem)
        assert result["generations"] == generations
        volumes.append(moocore.hypervolume(result["front_objectives"], ref=[reference] * k))
    assert float(np.median(volumes)) >= threshold, volumes
