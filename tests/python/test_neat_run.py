import json
import os
import subprocess
import sys

import numpy as np
import pytest

import quorlane as q

X = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
Y = np.array([0.0, 1.0, 1.0, 0.0])


def xor_fitness(network):
    out = network.feed_forward().activate(X)[:, 0]
    return 4.0 - float(((out - Y) ** 2).sum())


def config(algorithm=None, objectives=("maximize",), generations=300, genome=(2, 1)):
    return json.dumps({
        "genome": {"type": "network", "inputs": genome[0], "outputs": genome[1]},
        "algorithm": algorithm or {"type": "neat", "seed": 3},
        "objectives": list(objectives),
        "stop": {"generations": generations, "target": 3.9},
    })


def canonical(result):
    """The result without its time, the network by its genes."""
    r = dict(result)
    r.pop("seconds")
    n = r.pop("best_genome")
    r["genes"] = ([(g.id, g.kind, g.activation) for g in n.nodes()],
                  [(c.innovation, c.from_, c.to, c.weight.hex(), c.enabled) for c in n.connections()])
    return r


def test_xor_is_solved_with_a_fixed_seed():
    result = q.run(config(), xor_fitness)
    assert list(result) == ["best_genome", "best_fitness", "violation", "generations", "evaluations", "seconds",
                            "stop_reason"]
    best = result["best_genome"]
    assert type(best) is q.NeatNetwork and (best.inputs, best.outputs) == (2, 1)
    assert result["stop_reason"] == "target" and result["best_fitness"] >= 3.9 and result["generations"] < 300
    assert xor_fitness(best) == result["best_fitness"]
    assert list(np.round(best.feed_forward().activate(X)[:, 0])) == list(Y)


SAME_RUN = """
import json, sys
sys.path[:0] = {path!r}
import test_neat_run as t, quorlane as q
print(json.dumps(t.canonical(q.run(t.config(generations=40), t.xor_fitness))))
"""


def test_one_seed_gives_one_dict_across_processes_and_paths():
    code = SAME_RUN.format(path=[os.path.dirname(__file__)] + sys.path)
    runs = [json.loads(subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                                      timeout=120).stdout) for _ in range(2)]
    assert runs[0] == runs[1]
    here = json.loads(json.dumps(canonical(q.run(config(generations=40), xor_fitness))))
    parallel = json.loads(json.dumps(canonical(q.run(config(generations=40), xor_fitness, parallel=True))))
    seen = []

    def batch(networks):
        seen.append(type(networks))
        assert all(type(n) is q.NeatNetwork for n in networks)
        return np.array([xor_fitness(n) for n in networks]), None

    batched = json.loads(json.dumps(canonical(q.run(config(generations=40), batch, batch=True))))
    assert here == runs[0] == parallel == batched
    assert set(seen) == {tuple}


def test_generations_show_networks():
    seen = []
    q.run(config({"type": "neat", "seed": 1, "population_size": 20}, generations=2), lambda n: float(len(n)),
          on_generation=lambda *a: seen.append(a) or True)
    best, snapshot = seen[-1][4], seen[-1][5]
    genomes = snapshot.genomes()
    assert type(best) is q.NeatNetwork and type(genomes) is tuple and len(genomes) == 20
    assert all(type(g) is q.NeatNetwork for g in genomes) and list(snapshot.values()) == [len(g) for g in genomes]
    assert genomes is not snapshot.genomes() and genomes == snapshot.genomes()


@pytest.mark.parametrize("algorithm, objectives, genome, message", [
    ({"type": "de", "population_size": 8, "seed": 1}, ("maximize", "minimize"), (2, 1),
     "a network genome is Neat's: use ql.Neat"),
    ({"type": "neat", "sharing": "raw"}, ("maximize", "minimize"), (2, 1),
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({"type": "neat", "sharing": "raw"}, ("minimize",), (2, 1),
     "invalid setting `sharing`: raw fitness sharing needs maximization"),
    ({"type": "neat", "selection": [5, 0.0]}, ("maximize",), (2, 1),
     "invalid setting `selection`: the survival fraction must be in (0, 1], got 0"),
    ({"type": "neat", "population_size": 0}, ("maximize",), (2, 1),
     "invalid setting `population_size`: must be 1 to 2^24, got 0"),
    ({"type": "neat"}, ("maximize",), (2 ** 24, 2 ** 24),
     "invalid setting `neat`: the first population would hold 42221254056345750 genes, above 2^24"),
])
def test_refusals_in_their_order(algorithm, objectives, genome, message):
    called = []
    with pytest.raises(ValueError) as info:
        q.run(config(algorithm, objectives, 2, genome), lambda n: called.append(n) or 1.0)
    assert str(info.value) == message and not called


def test_a_fitness_error_ends_the_run():
    def fails(network):
        raise KeyError("no")

    with pytest.raises(KeyError):
        q.run(config(), fails)
