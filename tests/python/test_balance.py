import json
import struct

import numpy as np
import pytest

import quorlane as q
from run_support import config


def mlp(layers, activation="tanh", bias=True):
    return {"type": "mlp", "layers": layers, "activation": activation, "output_activation": activation,
            "bias": bias}


def elman(inputs, hidden=3, outputs=1):
    return {"type": "elman", "inputs": inputs, "hidden": hidden, "outputs": outputs, "activation": "tanh",
            "output_activation": "tanh", "bias": True}


CART = {"type": "cart_pole"}
DOUBLE = {"type": "double_pole", "velocities": True}
BLIND = {"type": "double_pole", "velocities": False}


def balance(task=CART, network=None, fitness="steps", steps=1000, **extra):
    d = {"type": "balance", "task": task, "network": network or mlp([4, 1]), "fitness": fitness, "steps": steps}
    d.update(extra)
    return json.dumps(d)


def standard_nan(values):
    return all(struct.pack("<d", v) == struct.pack("<Q", 0x7FF8000000000000) for v in values)


@pytest.mark.parametrize("description, message", [
    ("balance", "invalid problem `.`: expected value at line 1 column 1"),
    (json.dumps({"task": CART, "network": mlp([4, 1]), "fitness": "steps"}), "invalid problem `.`: missing field `steps`"),
    (balance(steps=2**32), "invalid problem `steps`: invalid value: integer `4294967296`, expected u32"),
    (balance(steps=1000.0), "invalid problem `steps`: invalid type: floating point `1000.0`, expected u32"),
    (balance(extra=1),
     "invalid problem `extra`: unknown field `extra`, expected one of `task`, `network`, `fitness`, `steps`"),
    (balance(fitness="time"), "invalid problem `fitness`: unknown variant `time`, expected `steps` or `damping`"),
    (balance(task={"type": "pole"}),
     "invalid problem `task.type`: unknown variant `pole`, expected `cart_pole` or `double_pole`"),
    (balance(network={"type": "mlp", "layers": [4, 1]}), "invalid problem `network`: missing field `activation`"),
    (json.dumps([CART, 5, "steps", 10]),
     "invalid problem `[1]`: invalid type: integer `5`, expected internally tagged enum NetworkConfig"),
    ('{"type": "balance", "steps": 1, "steps": 2}', "invalid problem `.`: duplicate field `steps`"),
    (balance(network=mlp([4])), "invalid setting `layers`: must have an input and an output layer, got 1 layers"),
    (balance(task=BLIND, network=mlp([4])), "invalid setting `layers`: must have an input and an output layer, got 1 layers"),
    (balance(network=mlp([4, 2])), "CartPole needs a network of 4 inputs and 1 output, not 4 inputs and 2 outputs"),
    (balance(task=BLIND, network=elman(4)), "DoublePole needs a network of 3 inputs and 1 output, not 4 inputs and 1 outputs"),
    (balance(fitness="damping"), "the damping fitness is DoublePole's, not CartPole's"),
])
def test_balance_descriptions_refused(description, message):
    with pytest.raises(ValueError) as error:
        q.balance_evaluate(description, np.zeros((1, 5)))
    assert str(error.value) == message


def test_type_member_is_ignored_and_array_form_is_read():
    genomes = np.random.default_rng(1).normal(size=(6, 5))
    plain = q.balance_evaluate(balance(), genomes)
    d = json.loads(balance())
    for variant in ({**d, "type": "something"}, {k: v for k, v in d.items() if k != "type"}):
        assert q.balance_evaluate(json.dumps(variant), genomes).tolist() == plain.tolist()
    array = json.dumps([CART, mlp([4, 1]), "steps", 1000])
    assert q.balance_evaluate(array, genomes).tolist() == plain.tolist()
    with pytest.raises(ValueError, match="invalid length 3, expected struct BalanceConfig with 4 elements"):
        q.balance_evaluate(json.dumps([CART, mlp([4, 1]), "steps"]), genomes)
    assert q.balance_evaluate(balance(task=DOUBLE, network=mlp([6, 1]), fitness="damping"), np.zeros((1, 7))).shape == (1,)


def test_balance_values_match_task_runs():
    rng = np.random.default_rng(2)
    genomes = rng.normal(size=(8, 5)) * 2
    values = q.balance_evaluate(balance(steps=300), genomes)
    # The same network, run by hand through a callable policy.
    for row, value in zip(genomes, values):
        def policy(observation, action, w=row):
            total = 0.0
            for i in range(4):
                total = total + float(observation[i]) * w[i]
            action[0] = np.tanh(total + w[4])
        assert value == q.Task(json.dumps(CART)).run(policy, 300)


def test_strided_genomes_equal_their_contiguous_copy():
    rng = np.random.default_rng(3)
    base = rng.normal(size=(12, 10))
    for view in (base[::2, ::2], base[:, 1::2][::-1], np.asfortranarray(base[:6, :5]), base[:5, :10:2].T.T):
        assert not view.flags.c_contiguous or view is base
        assert q.balance_evaluate(balance(), view).tobytes() == q.balance_evaluate(
            balance(), np.ascontiguousarray(view)).tobytes()


def test_shapes_and_failing_rows():
    assert q.balance_evaluate(balance(), np.zeros((0, 5))).shape == (0,)
    with pytest.raises(ValueError, match=r"^the network has 5 weights, but the genomes have 6 genes$"):
        q.balance_evaluate(balance(), np.zeros((3, 6)))
    for bad in (np.zeros(5), np.zeros((2, 5), dtype=np.int64)):
        with pytest.raises(TypeError):
            q.balance_evaluate(balance(), bad)
    # NaN weights fail on the first step: no step balanced, a damping fitness of 0.
    nan_rows = np.array([[np.nan] * 7, [-np.nan] * 7])
    for fitness in ("damping", "steps"):
        values = q.balance_evaluate(balance(task=DOUBLE, network=mlp([6, 1]), fitness=fitness), nan_rows)
        assert [struct.pack("<d", v) for v in values] == [struct.pack("<d", 0.0)] * 2
    zero = q.balance_evaluate(balance(steps=0), np.zeros((2, 5)))
    assert [struct.pack("<d", v) for v in zero] == [struct.pack("<d", 0.0)] * 2


RUN_ALGORITHMS = {
    "ga": {"type": "ga", "population_size": 30, "seed": 5, "select": {"type": "tournament", "size": 2},
           "crossover": {"type": "simulated_binary", "eta": 15.0},
           "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.25}},
    "de": {"type": "de", "population_size": 30, "seed": 6},
    "cmaes": {"type": "cmaes", "seed": 7},
}


@pytest.mark.parametrize("algorithm", RUN_ALGORITHMS)
def test_runs_balance_the_cart_pole_for_the_whole_episode(algorithm):
    cfg = config(RUN_ALGORITHMS[algorithm], {"generations": 50, "target": 1000.0}, objectives=("maximize",),
                 bounds=[[-5.0, 5.0]] * 5)
    serial = q.run(cfg, None, problem=balance())
    assert serial["best_fitness"] == 1000.0
    assert serial["generations"] <= 50
    parallel = q.run(cfg, None, problem=balance(), parallel=True)
    assert {k: v for k, v in serial.items() if k != "seconds"}.keys() == {
        k: v for k, v in parallel.items() if k != "seconds"}.keys()
    for key in serial:
        if key != "seconds":
            assert np.array_equal(serial[key], parallel[key]), key
    assert q.balance_evaluate(balance(), serial["best_genome"][None, :])[0] == 1000.0


def real(n):
    return {"type": "real", "bounds": [[-1.0, 1.0]] * n}


@pytest.mark.parametrize("genome, objectives, problem, message", [
    (real(5), ["maximize", "maximize"], balance(), "Balance has one objective: use a single-objective algorithm"),
    (real(5), ["minimize"], balance(), 'Balance maximizes its fitness: pass objective="maximize" (the default)'),
    (real(6), ["maximize"], balance(), "the network has 5 weights, but the genome has 6 genes"),
    ({"type": "adaptive_real", "bounds": [[-1.0, 1.0]] * 4, "initial_step": 0.1}, ["maximize"], balance(),
     "the network has 5 weights, but the genome has 4 genes"),
    ({"type": "binary", "length": 5}, ["maximize"], balance(),
     "Balance needs a Real genome of 5 genes, the network's weights"),
    ({"type": "integer", "bounds": [[0, 3]] * 5}, ["maximize"], balance(task=DOUBLE, network=mlp([6, 1])),
     "Balance needs a Real genome of 7 genes, the network's weights"),
    (real(5), ["maximize"], balance(network=mlp([4, 2])),
     "CartPole needs a network of 4 inputs and 1 output, not 4 inputs and 2 outputs"),
    (real(5), ["maximize"], balance(fitness="time"),
     "invalid problem `fitness`: unknown variant `time`, expected `steps` or `damping`"),
    # Another "type" goes to the built-in problems, which report it.
    (real(5), ["maximize"], balance(type="balanced"), None),
])
def test_run_refusals(genome, objectives, problem, message):
    algorithm = RUN_ALGORITHMS["ga"]
    cfg = json.dumps({"genome": genome, "algorithm": algorithm, "objectives": objectives, "stop": {"generations": 1}})
    with pytest.raises(ValueError) as error:
        q.run(cfg, None, problem=problem)
    if message is None:
        assert str(error.value).startswith("invalid problem")
    else:
        assert str(error.value) == message


def test_adaptive_real_genomes_evolve_the_weights():
    cfg = json.dumps({"genome": {"type": "adaptive_real", "bounds": [[-5.0, 5.0]] * 7, "initial_step": 0.5},
                      "algorithm": {**RUN_ALGORITHMS["ga"], "crossover": {"type": "uniform"},
                                    "mutate": {"type": "self_adaptive"}},
                      "objectives": ["maximize"], "stop": {"generations": 3}})
    result = q.run(cfg, None, problem=balance(task=DOUBLE, network=mlp([6, 1]), fitness="damping"))
    best = result["best_genome"]
    assert result["best_fitness"] == q.balance_evaluate(
        balance(task=DOUBLE, network=mlp([6, 1]), fitness="damping"), best[None, :])[0]
