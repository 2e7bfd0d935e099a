import json

import numpy as np
import pytest

import quorlane

SELECT = {"type": "tournament", "size": 2}
TOPOLOGIES = ["ring", "fully_connected", "random", "isolated"]

# Per genome kind: the genome, a GA record, a fitness, the sense.
KINDS = {
    "real": ({"type": "real", "bounds": [[-5, 5]] * 3},
             {"crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20,
                                                                                "rate": 0.3}},
             lambda x: float(((x - 1) ** 2).sum()), "minimize"),
    "integer": ({"type": "integer", "bounds": [[-9, 9]] * 4},
                {"crossover": {"type": "uniform"}, "mutate": {"type": "uniform", "rate": 0.3}},
                lambda x: float(np.abs(x - 3).sum()), "minimize"),
    "binary": ({"type": "binary", "length": 40}, {"crossover": {"type": "point", "points": 2},
                                                  "mutate": {"type": "bit_flip", "count": 1}},
               lambda x: float(x.sum()), "maximize"),
    "permutation": ({"type": "permutation", "length": 6}, {"crossover": {"type": "partially_mapped"},
                                                           "mutate": {"type": "inversion"}},
                    lambda x: float(np.abs(x - np.arange(6)[::-1]).sum()), "minimize"),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-5, 5]] * 3, "initial_step": 0.2},
                      {"crossover": {"type": "uniform"}, "mutate": {"type": "self_adaptive"}},
                      lambda x: float(((x - 1) ** 2).sum()), "minimize"),
}
SIZES = [8, 10, 12]


def ga(kind, seed, size):
    return {"type": "ga", "population_size": size, "seed": seed, "select": SELECT, **KINDS[kind][1]}


def de(seed, size):
    return {"type": "de", "population_size": size, "seed": seed}


def config(kind, members, generations=12, objectives=None, **islands):
    genome, _, _, sense = KINDS[kind]
    return json.dumps({"genome": genome, "algorithm": {"type": "islands", "islands": members, **islands},
                       "objectives": objectives or [sense], "stop": {"generations": generations}})


def members_of(member):
    return [de(100 + i, size) for i, size in enumerate(SIZES)] if member == "de" else \
        [ga(member, 100 + i, size) for i, size in enumerate(SIZES)]


CASES = [(kind, kind) for kind in KINDS] + [("real", "de")]


@pytest.mark.parametrize("topology", TOPOLOGIES)
@pytest.mark.parametrize("kind, member", CASES, ids=[f"{m}-islands-over-{k}" for k, m in CASES])
def test_islands_run_to_their_stop_condition(kind, member, topology):
    f = KINDS[kind][2]
    snapshots = []

    def observe(generation, evaluations, seconds, best, genome, snapshot):
        snapshots.append((best, genome.tolist(), snapshot.values().tolist(), snapshot.genomes().tolist()))
        return True

    text = config(kind, members_of(member), topology=topology, interval=3, migrants=2, seed=7)
    result = quorlane.run(text, f, on_generation=observe)
    assert result["stop_reason"] == "generations" and result["generations"] == 12
    assert result["best_fitness"] == f(result["best_genome"])
    for best, genome, values, genomes in snapshots:
        # The population view holds every island's members, island after island.
        assert len(values) == len(genomes) == sum(SIZES)
        assert best == f(np.array(genome, dtype=result["best_genome"].dtype))
        for row, value in zip(genomes, values):
            assert value == f(np.array(row, dtype=result["best_genome"].dtype))

    f_batch = lambda X: (np.array([f(x) for x in X]), None)
    for mode, fitness in (({"batch": True}, f_batch), ({"parallel": True}, f)):
        again = quorlane.run(text, fitness, **mode)
        assert again["best_genome"].tolist() == result["best_genome"].tolist(), mode
        assert again["evaluations"] == result["evaluations"], mode


def test_the_defaults_are_a_ring_of_2_migrants_every_10_generations():
    members = members_of("real")
    default = quorlane.run(config("real", members, generations=25, seed=3), KINDS["real"][2])
    explicit = quorlane.run(config("real", members, generations=25, seed=3, topology="ring", interval=10,
                                    migrants=2), KINDS["real"][2])
    other = quorlane.run(config("real", members, generations=25, seed=3, topology="ring", interval=10,
                                 migrants=1), KINDS["real"][2])
    assert default["best_genome"].tolist() == explicit["best_genome"].tolist()
    assert default["evaluations"] == explicit["evaluations"]
    assert other["best_genome"].tolist() != default["best_genome"].tolist()


def test_the_island_seed_decides_the_random_topology():
    members = members_of("real")
    runs = [quorlane.run(config("real", members, generations=20, seed=s, topology="random", interval=2),
                          KINDS["real"][2])["best_genome"].tolist() for s in (5, 5, 6)]
    assert runs[0] == runs[1]
    assert runs[0] != runs[2]


BINARY_GA = ga("binary", 1, 6)
REAL_GA = ga("real", 1, 6)

# kind, members, further settings, objectives, message
REFUSALS = [
    ("binary", [], {}, 1, "invalid setting `islands`: at least 2 islands, got 0"),
    ("binary", [BINARY_GA], {}, 1, "invalid setting `islands`: at least 2 islands, got 1"),
    ("real", [de(1, 6)], {}, 1, "invalid setting `islands`: at least 2 islands, got 1"),
    ("binary", [BINARY_GA, {"type": "es", "parents": 2, "offspring": 4}], {}, 1,
     "the islands are all Ga or all De"),
    ("binary", [BINARY_GA, de(1, 6)], {}, 1, "De needs a Real genome"),
    ("real", [REAL_GA, de(1, 6)], {}, 1, "the islands are all Ga or all De"),
    ("real", [de(1, 6), REAL_GA], {}, 1, "the islands are all Ga or all De"),
    ("binary", [BINARY_GA, BINARY_GA], {"interval": 0}, 1,
     "invalid setting `interval`: at least 1 generation"),
    ("binary", [BINARY_GA, BINARY_GA], {"migrants": 0}, 1, "invalid setting `migrants`: at least 1"),
    ("binary", [BINARY_GA, BINARY_GA], {"interval": 0, "topology": "fully_connected"}, 1,
     "invalid setting `interval`: at least 1 generation"),
    ("binary", [BINARY_GA, BINARY_GA], {}, 2,
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ("real", [de(1, 6), de(2, 3)], {}, 1,
     "invalid setting `population_size`: differential evolution needs at least 4 individuals, got 3"),
    ("binary", [BINARY_GA, dict(BINARY_GA, population_size=0)], {}, 1,
     "invalid setting `population_size`: must be at least 1"),
]


@pytest.mark.parametrize("kind, members, settings, objectives, message", REFUSALS)
def test_refusals(kind, members, settings, objectives, message):
    sense = KINDS[kind][3]
    with pytest.raises(ValueError) as info:
        quorlane.run(config(kind, members, objectives=[sense] * objectives, **settings), KINDS[kind][2])
    assert str(info.value) == message


def test_isolated_islands_take_any_interval_and_migrants():
    text = config("binary", [BINARY_GA, BINARY_GA], generations=3, topology="isolated", interval=0, migrants=0)
    assert quorlane.run(text, KINDS["binary"][2])["stop_reason"] == "generations"
