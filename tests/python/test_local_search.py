"""Local search through `run` on every genome kind: the same seed gives the same run,
the evaluations of a step, the acceptance rules on a built-in problem, and the
refusals under their shown names."""

import json

import numpy as np
import pytest

import quorlane

GENOMES = {
    "real": ({"type": "real", "bounds": [[-3.0, 3.0]] * 4}, {"type": "gaussian", "sigma": 0.2, "rate": 0.5},
             lambda x: float(np.sum(np.asarray(x) ** 2))),
    "binary": ({"type": "binary", "length": 24}, {"type": "bit_flip", "count": 1},
               lambda x: float(np.sum(x))),
    "integer": ({"type": "integer", "bounds": [[-5, 5]] * 4}, {"type": "uniform", "count": 1},
                lambda x: float(np.sum(np.abs(x)))),
    "permutation": ({"type": "permutation", "length": 7}, {"type": "swap", "count": 1},
                    lambda x: float(np.sum(np.abs(np.asarray(x) - np.arange(7))))),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-3.0, 3.0]] * 3, "initial_step": 0.3},
                      {"type": "self_adaptive"}, lambda x: float(np.sum(np.asarray(x) ** 2))),
}


def config(genome, algorithm, stop=None, objectives=("minimize",)):
    return json.dumps({"genome": genome, "algorithm": {"type": "local_search", **algorithm},
                       "objectives": list(objectives), "stop": stop or {"generations": 30}})


@pytest.mark.parametrize("kind", list(GENOMES))
def test_same_seed_same_run_and_neighbours_per_step(kind):
    genome, move, f = GENOMES[kind]
    logs = []
    results = []
    for _ in range(2):
        log = []
        logs.append(log)
        algorithm = {"neighbor": move, "neighbors": 5, "seed": 17, "restart": [4, 2],
                     "acceptance": {"type": "annealing", "initial_temperature": 1.0, "cooling": 0.9}}
        results.append(quorlane.run(config(genome, algorithm), lambda x: log.append(np.array(x, dtype=float)) or f(x)))
    assert len(logs[0]) == len(logs[1]) == results[0]["evaluations"]
    assert all(np.array_equal(a, b) for a, b in zip(*logs))
    assert np.array_equal(results[0]["best_genome"], results[1]["best_genome"])
    assert results[0]["best_fitness"] == results[1]["best_fitness"] == min(f(x) for x in logs[0])
    # The start point, then 5 neighbours a step (1 for a restart step).
    plain = {"neighbor": move, "neighbors": 5, "seed": 17}
    counted = quorlane.run(config(genome, plain, {"generations": 12}), f)
    assert counted["evaluations"] == 1 + 5 * 12


@pytest.mark.parametrize("acceptance", [
    {"type": "improving"}, {"type": "not_worse"}, {"type": "tabu", "tenure": 20},
    {"type": "annealing", "initial_temperature": 2.0, "cooling": 0.97},
])
def test_each_rule_solves_a_small_one_max(acceptance):
    problem = json.dumps({"type": "one_max", "bits": 40})
    algorithm = {"neighbor": {"type": "bit_flip", "count": 1}, "neighbors": 8, "seed": 5, "acceptance": acceptance,
                 "restart": [30, 3]}
    result = quorlane.run(config({"type": "binary", "length": 40}, algorithm, {"generations": 600},
                                  objectives=["maximize"]), None, problem=problem)
    assert result["best_fitness"] == 40.0


def test_restart_steps_ask_one_point():
    genome, move, f = GENOMES["integer"]
    algorithm = {"neighbor": move, "neighbors": 3, "seed": 2, "restart": [1, 2], "acceptance": {"type": "improving"}}
    calls = []
    # A constant value: no step improves, so every second step is a restart.
    quorlane.run(config(genome, algorithm, {"generations": 6}), lambda x: calls.append(1) or 1.0)
    assert len(calls) == 1 + 3 + 1 + 3 + 1 + 3 + 1


@pytest.mark.parametrize("genome, algorithm, message", [
    (GENOMES["permutation"][0], {"neighbor": {"type": "bit_flip", "rate": 0.1}},
     "BitFlip doesn't work with permutation genomes; use SwapMutation, InversionMutation, InsertionMutation or "
     "ScrambleMutation"),
    (GENOMES["binary"][0], {"neighbor": {"type": "bit_flip", "rate": 0.1}, "neighbors": 0},
     "invalid setting `neighbors`: must be at least 1"),
    (GENOMES["real"][0], {"neighbor": GENOMES["real"][1], "acceptance": {"type": "tabu", "tenure": 0}},
     "invalid setting `Tabu.tenure`: must be at least 1"),
    (GENOMES["real"][0], {"neighbor": GENOMES["real"][1],
                          "acceptance": {"type": "annealing", "initial_temperature": -1.0, "cooling": 0.0}},
     "invalid setting `Annealing.initial_temperature`: must be positive and finite, got -1"),
    (GENOMES["real"][0], {"neighbor": GENOMES["real"][1],
                          "acceptance": {"type": "annealing", "initial_temperature": 1.0, "cooling": 1.5}},
     "invalid setting `Annealing.cooling`: must be greater than 0 and at most 1, got 1.5"),
    (GENOMES["integer"][0], {"neighbor": GENOMES["integer"][1], "restart": [1, 16777217]},
     "invalid setting `restart`: patience must be at least 1, and kicks between 1 and 16777216; got 1 and 16777217"),
])
def test_refusals(genome, algorithm, message):
    with pytest.raises(ValueError) as caught:
        quorlane.run(config(genome, algorithm, {"generations": 3}), lambda x: 0.0)
    assert str(caught.value) == message


def test_a_batch_too_large_for_the_machine_raises_memory_error():
    # 2^24 neighbours of 2^20 bits each: 2^38 words.
    algorithm = {"neighbor": {"type": "bit_flip", "count": 1}, "neighbors": 16777216}
    with pytest.raises(MemoryError):
        quorlane.run(config({"type": "binary", "length": 1 << 20}, algorithm, {"generations": 1}), lambda x: 0.0)


@pytest.mark.parametrize("algorithm, genome, problem, sense", [
    ({"type": "local_search", "seed": 8, "neighbor": {"type": "bit_flip", "count": 2}, "neighbors": 6,
      "acceptance": {"type": "annealing", "initial_temperature": 1.0, "cooling": 0.99}},
     {"type": "binary", "length": 30}, {"type": "one_max", "bits": 30}, "maximize"),
    ({"type": "nelder_mead", "seed": 8, "speculative": True}, {"type": "real", "bounds": [[-5.0, 5.0]] * 4},
     {"type": "rosenbrock", "dimensions": 4}, "minimize"),
    ({"type": "first_order", "seed": 8, "step": {"type": "adamw", "learning_rate": 0.05, "weight_decay": 0.01},
      "gradients": "central"}, {"type": "real", "bounds": [[-5.0, 5.0]] * 4}, {"type": "rosenbrock", "dimensions": 4},
     "minimize"),
])
def test_parallel_equals_serial(algorithm, genome, problem, sense):
    text = json.dumps({"genome": genome, "algorithm": algorithm, "objectives": [sense],
                       "stop": {"generations": 150}})
    serial = quorlane.run(text, None, problem=json.dumps(problem))
    parallel = quorlane.run(text, None, problem=json.dumps(problem), parallel=True)
    for key in ("best_genome", "best_fitness", "generations", "evaluations", "stop_reason"):
        assert np.array_equal(serial[key], parallel[key]), key


@pytest.mark.parametrize("algorithm, sizes", [
    ({"type": "nelder_mead", "seed": 2}, {3, 4, 5, 6}),  # the simplex and the trials it dropped
    ({"type": "nelder_mead", "seed": 2, "speculative": True}, {3, 4, 5, 6}),
    ({"type": "first_order", "seed": 2, "step": {"type": "adam", "learning_rate": 0.2}, "gradients": "central"},
     {1, 2}),  # the accepted point, and the best when it lies elsewhere
    ({"type": "local_search", "seed": 2, "neighbor": {"type": "gaussian", "sigma": 0.3, "rate": 1.0}, "neighbors": 4},
     {1, 4}),  # the current point, then with the three neighbours not moved to
])
def test_each_generation_reports_its_population(algorithm, sizes):
    seen = []

    def observe(generation, evaluations, seconds, best, genome, snapshot):
        seen.append((generation, best, len(snapshot.values())))
        return True

    text = json.dumps({"genome": {"type": "real", "bounds": [[-3.0, 3.0]] * 2}, "algorithm": algorithm,
                       "objectives": ["minimize"], "stop": {"generations": 25}})
    result = quorlane.run(text, None, problem=json.dumps({"type": "himmelblau"}), on_generation=observe)
    assert {size for _, _, size in seen} <= sizes
    assert [g for g, _, _ in seen] == list(range(26))
    assert all(later <= earlier for (_, earlier, _), (_, later, _) in zip(seen, seen[1:]))
    assert seen[-1][1] == result["best_fitness"]
