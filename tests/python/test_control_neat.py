"""NEAT under `control`: what `get` reads (innovation counter, species, seed) and its
JSON, the refusals of every `set` and unknown name, re-evaluation, and determinism."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

import quorlane as q

X = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
Y = np.array([0.0, 1.0, 1.0, 0.0])
KINDS = {"input": "Input", "bias": "Bias", "output": "Output", "hidden": "Hidden"}
ACTIVATIONS = {"identity": "Identity", "tanh": "Tanh", "sigmoid": "Sigmoid", "relu": "Relu",
               "steep_sigmoid": "SteepSigmoid"}
# Raised structural rates, so that hidden nodes and new connections show up early.
NEAT = {"type": "neat", "seed": 11, "population_size": 30, "structural_mutation": [0.2, 0.3]}


def xor_fitness(network):
    out = network.feed_forward().activate(X)[:, 0]
    return 4.0 - float(((out - Y) ** 2).sum())


def config(algorithm=NEAT, generations=8):
    return json.dumps({"genome": {"type": "network", "inputs": 2, "outputs": 1}, "algorithm": algorithm,
                       "objectives": ["maximize"], "stop": {"generations": generations}})


def genome_value(network):
    """The network's JSON value built from its Python genes, independently of the module."""
    return {"connections": [{"enabled": c.enabled, "from": c.from_, "innovation": c.innovation, "to": c.to,
                             "weight": c.weight} for c in network.connections()],
            "inputs": network.inputs,
            "nodes": [{"activation": ACTIVATIONS[n.activation], "id": n.id, "kind": KINDS[n.kind]}
                      for n in network.nodes()],
            "outputs": network.outputs}


def key_orders(text):
    """Every object's keys in the order they are written."""
    orders = []
    json.loads(text, object_pairs_hook=lambda pairs: orders.append(tuple(k for k, _ in pairs)) or dict(pairs))
    return set(orders)


def compact(text):
    """Compact, keys sorted, reals in their shortest form: what Python writes of the same value."""
    return json.dumps(json.loads(text), sort_keys=True, separators=(",", ":"), allow_nan=False) == text


def stripped(result):
    r = dict(result)
    r.pop("seconds")
    r["best_genome"] = json.dumps(genome_value(r["best_genome"]))
    return r


def reading_run(algorithm=NEAT, generations=8, **run_args):
    seen = []

    def control(running, generation, evaluations, seconds, best, genome, snapshot):
        seen.append({"generation": generation, "innovations": running.get("innovations"),
                     "seed": running.get("seed"), "species": running.get("species"),
                     "genomes": snapshot.genomes(), "values": list(snapshot.values())})

    result = q.run(config(algorithm, generations), xor_fitness, control=control, **run_args)
    return result, seen


def test_get_reads_the_innovation_counter_the_species_and_the_seed():
    result, seen = reading_run()
    assert [s["generation"] for s in seen] == list(range(9))
    pairs = {}
    counters = []
    hidden = False
    for s in seen:
        assert s["seed"] == "11"
        assert all(compact(s[name]) for name in ("innovations", "seed", "species"))
        # Every connection the run ever made is in some evaluated population, under the
        # number it got when its (from, to) pair first appeared.
        for g in s["genomes"]:
            hidden |= g.hidden() > 0
            for c in g.connections():
                assert pairs.setdefault((c.from_, c.to), c.innovation) == c.innovation
        assert sorted(pairs.values()) == list(range(len(pairs)))
        counters.append(int(s["innovations"]))
        assert counters[-1] == len(pairs)

        species = json.loads(s["species"])
        assert key_orders(s["species"]) <= {
            ("best_fitness", "created", "id", "improved", "members", "representative"),
            ("connections", "inputs", "nodes", "outputs"), ("activation", "id", "kind"),
            ("enabled", "from", "innovation", "to", "weight")}
        members = sorted(m for sp in species for m in sp["members"])
        assert members == list(range(len(s["genomes"])))  # species partition the population
        assert len({sp["id"] for sp in species}) == len(species)
        for sp in species:
            assert sp["members"]
            assert sp["representative"] in [genome_value(s["genomes"][m]) for m in sp["members"]]
            assert sp["best_fitness"] >= max(s["values"][m] for m in sp["members"])
            assert sp["created"] <= sp["improved"] <= s["generation"]
            if s["generation"] == 0:
                assert sp["best_fitness"] == max(s["values"][m] for m in sp["members"])
    assert counters[0] == 3 and counters == sorted(counters) and counters[-1] > 3 and hidden
    assert result["generations"] == 8
    plain = q.run(config(generations=8), xor_fitness)
    assert stripped(plain) == stripped(result)  # reading changes nothing


def test_an_unseeded_run_reads_one_drawn_seed_that_replays_the_run():
    unseeded = dict(NEAT)
    unseeded.pop("seed")
    result, seen = reading_run(unseeded, 5)
    seeds = {s["seed"] for s in seen}
    assert len(seeds) == 1
    replay, _ = reading_run(dict(unseeded, seed=int(seeds.pop())), 5)
    assert stripped(replay) == stripped(result)


UNKNOWN = "the algorithm has no setting `{}` to control"


@pytest.mark.parametrize("call, name", [
    (lambda r: r.get("SPECIES"), "SPECIES"),
    (lambda r: r.get("innovation"), "innovation"),
    (lambda r: r.get("seed "), "seed "),
    (lambda r: r.get(""), ""),
    # the value is never read: text that is no JSON changes nothing in the message
    (lambda r: r.set("seed", "{"), "seed"),
    (lambda r: r.set("species", "[]"), "species"),
    (lambda r: r.set("innovations", "3"), "innovations"),
    (lambda r: r.set("population_size", "30"), "population_size"),
    (lambda r: r.set("structural_mutation", "not json"), "structural_mutation"),
])
def test_unknown_names_and_every_set_are_refused(call, name):
    outcomes = []

    def control(running, *args):
        try:
            call(running)
        except ValueError as error:
            outcomes.append(str(error))

    result = q.run(config(generations=2), xor_fitness, control=control)
    assert outcomes == [UNKNOWN.format(name)] * 3
    plain = q.run(config(generations=2), xor_fitness)
    assert stripped(plain) == stripped(result)  # a refusal changed nothing


def reevaluating_run(at, **run_args):
    told, generations, controls, snapshots = [], [], [], {}

    def fitness(network):
        told.append((len(generations), network))
        return xor_fitness(network)

    def on_generation(generation, *args):
        generations.append(generation)
        return True

    def control(running, generation, evaluations, seconds, best, genome, snapshot):
        controls.append(generation)
        snapshots[generation] = (snapshot.genomes(), json.loads(running.get("species")))
        if generation == at:
            running.reevaluate()
            running.reevaluate()  # a second request changes nothing more

    result = q.run(config(generations=5), fitness, on_generation=on_generation, control=control, **run_args)
    return result, told, generations, controls, snapshots


@pytest.mark.parametrize("at", [0, 2])
def test_a_reevaluation_asks_for_the_same_population_again_and_counts_no_generation(at):
    result, told, generations, controls, snapshots = reevaluating_run(at)
    again = generations.index(at) + 1
    assert generations == sorted(list(range(6)) + [at])
    assert controls == list(range(6))  # no control call after the re-evaluation
    # The same genomes, in the same order, as the population the last tell evaluated;
    # the step after it breeds a new population again.
    assert tuple(n for step, n in told if step == again) == snapshots[at][0]
    assert tuple(n for step, n in told if step == again + 1) != snapshots[at][0]
    assert result["evaluations"] == len(told) and result["generations"] == 5


DETERMINISM = """
import json, sys
sys.path[:0] = {path!r}
import test_control_neat as t
result, told, generations, controls, snapshots = t.reevaluating_run(2)
print(json.dumps([t.stripped(result), [t.genome_value(n) for _, n in told],
                  [snapshots[g][1] for g in sorted(snapshots)]]))
"""


def test_runs_with_control_are_deterministic_across_processes_and_threads():
    code = DETERMINISM.format(path=[os.path.dirname(__file__)] + sys.path)
    outputs = [subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                              timeout=120).stdout for _ in range(2)]
    assert outputs[0] == outputs[1]
    result, told, _, _, snapshots = reevaluating_run(2)
    here = [stripped(result), [genome_value(n) for _, n in told], [snapshots[g][1] for g in sorted(snapshots)]]
    assert json.loads(outputs[0]) == json.loads(json.dumps(here))
    # Worker threads evaluate in any order, but the run is the same.
    threaded, _, _, _, threaded_snapshots = reevaluating_run(2, parallel=True)
    assert stripped(threaded) == stripped(result) and threaded_snapshots == snapshots
