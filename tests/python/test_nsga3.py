"""NSGA-III through `run`: its refusals in order, the defaults of omitted keys, the result
dict of every genome family and 2 to 6 objectives (serial = batch = parallel), and the
quality of its fronts on DTLZ1 and DTLZ2 (medians of 5 seeds, IGD to the optimal points
of the same directions, hypervolume by moocore)."""

import json

import moocore
import numpy as np
import pytest

import quorlane

from multi_support import FAMILIES, Counted, assert_non_dominated, objectives, same

SBX = {"type": "simulated_binary", "eta": 30.0}


def directions(k, divisions):
    return quorlane.das_dennis(k, divisions).tolist()


def config(family="real", k=2, divisions=4, stop=None, **algorithm):
    genome, crossover, mutate = FAMILIES[family][:3]
    record = {"type": "nsga3", "reference_directions": directions(k, divisions), "seed": 7,
              "variation": {"crossover": crossover, "mutate": mutate}}
    record.update(algorithm)
    return json.dumps({"genome": genome, "algorithm": record, "objectives": ["minimize"] * k,
                       "stop": {"generations": 6} if stop is None else stop})


def refusal(text):
    calls = []

    def counted(x):
        calls.append(1)
        return objectives(x, 2)

    with pytest.raises(ValueError) as caught:
        quorlane.run(text, counted)
    assert calls == []
    return str(caught.value)


BAD_DIRECTION = "invalid setting `reference_directions`: must be non-negative, finite and not all 0, got "


# NaN and infinities cannot be written in the JSON of a configuration; the constructor's
# own table covers them.
@pytest.mark.parametrize("changes, message", [
    ({"reference_directions": [[1.0, 0.0, 0.0]], "population_size": 0},
     "each row of `reference_directions` has a value per objective, 2, not 3"),
    ({"reference_directions": [], "population_size": 4},
     "invalid setting `reference_directions`: at least 1 reference direction is needed"),
    ({"reference_directions": [[1.0, 0.0], [0.0, 0.0]], "population_size": 0}, BAD_DIRECTION + "[0.0, 0.0]"),
    ({"reference_directions": [[-1.0, 2.0]]}, BAD_DIRECTION + "[-1.0, 2.0]"),
    ({"reference_directions": [[-0.0, 1.0], [0.0, 5e-324]], "crossover_rate": 2.0},
     "invalid setting `crossover_rate`: must be between 0 and 1, got 2"),
    ({"reference_directions": [[1.0, 1.0]]},
     "invalid setting `population_size`: NSGA-III needs at least 2 individuals, got 1"),
    ({"population_size": 0}, "invalid setting `population_size`: NSGA-III needs at least 2 individuals, got 0"),
    ({"population_size": 16777216, "crossover_rate": 2.0},
     "invalid setting `crossover_rate`: must be between 0 and 1, got 2"),
    ({"population_size": 16777217, "crossover_rate": 2.0},
     "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"),
    ({"mutation_rate": 0.0, "crossover": {"type": "none"}},
     "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
     "every child would be a copy of a parent"),
])
def test_refusals_in_order(changes, message):
    record = json.loads(config("real", 2))
    for key, value in changes.items():
        if key in ("crossover_rate", "mutation_rate", "crossover"):
            record["algorithm"]["variation"][key] = value
        else:
            record["algorithm"][key] = value
    assert refusal(json.dumps(record)) == message


def test_refusals_before_the_settings():
    record = json.loads(config("real", 2))
    record["algorithm"]["variation"]["crossover"] = {"type": "order"}
    record["algorithm"]["population_size"] = 0
    assert refusal(json.dumps(record)).startswith("OrderCrossover doesn't work with real genomes")
    record = json.loads(config("real", 2))
    record["objectives"] = ["minimize"] * 7
    assert refusal(json.dumps(record)) == "multi-objective algorithms take 2 to 6 objectives, not 7"


@pytest.mark.parametrize("family", FAMILIES)
def test_omitted_keys_are_the_written_out_defaults(family):
    record = json.loads(config(family, 2))
    written = json.loads(config(family, 2))
    written["algorithm"]["population_size"] = len(record["algorithm"]["reference_directions"])
    written["algorithm"]["variation"].update(crossover_rate=1.0, mutation_rate=1.0, eliminate_duplicates=True)
    same(quorlane.run(json.dumps(record), Counted(2)), quorlane.run(json.dumps(written), Counted(2)))
    changed = json.loads(json.dumps(written))
    changed["algorithm"]["variation"]["crossover_rate"] = 0.5
    assert (quorlane.run(json.dumps(changed), Counted(2))["front_genomes"].tobytes() !=
            quorlane.run(json.dumps(written), Counted(2))["front_genomes"].tobytes())


@pytest.mark.parametrize("family", FAMILIES)
@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
def test_every_family_and_objective_count(family, k):
    text = config(family, k, divisions=3, stop={"generations": 5})
    serial = quorlane.run(text, Counted(k))
    same(serial, quorlane.run(text, Counted(k, batch=True), batch=True))
    same(serial, quorlane.run(text, Counted(k), parallel=True))
    genomes, values = serial["front_genomes"], serial["front_objectives"]
    n = len(genomes)
    population = len(directions(k, 3))
    assert n >= 1 and values.shape == (n, k)
    assert values.tolist() == [objectives(row, k) for row in genomes]
    assert_non_dominated(values)
    assert len({row.tobytes() for row in genomes}) == n
    assert serial["generations"] == 5 and serial["evaluations"] <= population * 6
    if family == "permutation":
        assert all(sorted(row) == list(range(6)) for row in genomes)
    if family in ("real", "adaptive_real"):
        assert np.all((genomes >= 0) & (genomes <= 1))


def test_builtin_problem_front_is_its_evaluation():
    problem = json.dumps({"type": "dtlz2", "objectives": 4})
    text = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * 13},
                       "algorithm": {"type": "nsga3", "reference_directions": directions(4, 4), "seed": 3,
                                     "variation": {"crossover": SBX, "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.1}}},
                       "objectives": ["minimize"] * 4, "stop": {"generations": 20}})
    result = quorlane.run(text, None, problem=problem)
    assert np.array_equal(result["front_objectives"], quorlane.evaluate(problem, result["front_genomes"]))
    same(result, quorlane.run(text, None, problem=problem, parallel=True))


def test_a_constrained_run_keeps_feasible_members_ahead():
    def fitness(x):
        return objectives(x, 3), max(0.0, 0.6 - float(x[0]))

    orders = []

    def observe(generation, evaluations, seconds, size, population, front):
        violations = population.violations()
        orders.append((violations, front.violations()))
        return True

    result = quorlane.run(config("real", 3, stop={"generations": 25}), fitness, on_generation=observe)
    for generation, (violations, front_violations) in enumerate(orders):
        if generation == 0:
            continue
        feasible = violations == 0
        # Feasible members first, then the infeasible by growing violation.
        assert not np.any(feasible[1:] & ~feasible[:-1]), generation
        assert np.all(np.diff(violations[~feasible]) >= 0), generation
    assert (orders[-1][0] == 0).all() and (result["front_violations"] == 0).all()


def run_quality(problem, k, genes, divisions, population, generations, seed):
    text = json.dumps({
        "genome": {"type": "real", "bounds": [[0.0, 1.0]] * genes},
        "algorithm": {"type": "nsga3", "reference_directions": directions(k, divisions),
                      "population_size": population, "seed": seed,
                      "variation": {"crossover": SBX,
                                    "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1.0 / genes}}},
        "objectives": ["minimize"] * k, "stop": {"generations": generations}})
    return quorlane.run(text, None, problem=json.dumps({"type": problem, "objectives": k, "variables": genes}))


@pytest.mark.parametrize("problem, k, genes, divisions, population, generations, reference, igd_at_most, hv_at_least", [
    ("dtlz2", 3, 12, 12, 92, 250, 1.1, 0.0021, 0.7435),
    ("dtlz1", 3, 7, 12, 92, 400, 1.0, 0.0025, 0.9730),
    ("dtlz2", 5, 14, 6, 212, 350, 1.1, 0.0070, 1.3030),
])
def test_quality_against_the_peer_figures(problem, k, genes, divisions, population, generations, reference,
                                          igd_at_most, hv_at_least):
    w = np.array(directions(k, divisions))
    optimal = w / np.linalg.norm(w, axis=1, keepdims=True) if problem == "dtlz2" else 0.5 * w
    igds, hvs = [], []
    for seed in range(1, 6):
        front = run_quality(problem, k, genes, divisions, population, generations, seed)["front_objectives"]
        igds.append(quorlane.indicator("igd", front, optimal, ["minimize"] * k))
        hvs.append(moocore.hypervolume(front, ref=[reference] * k))
    igd, hv = float(np.median(igds)), float(np.median(hvs))
    print(f"{problem} K={k}: median IGD {igd:.5f} {sorted(igds)}, median HV {hv:.5f} {sorted(hvs)}")
    assert igd <= igd_at_most
    assert hv >= hv_at_least
