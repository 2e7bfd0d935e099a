"""Every saved algorithm type resumes exactly: one tiny run per type, stopped and
resumed, ends where the unbroken run ends (the same dict but `seconds`, the same last
checkpoint file), serially and on the worker pool. The list of types is read from the
table of saved-type names that the C++ test holds the library's list of saved types to,
so a type without a case here fails the sweep."""

import json
import pathlib
import re
import struct

import numpy as np
import pytest

import quorlane
from gp_support import description
from resume_support import check_resume_matches_unbroken

NAMES_TABLE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "cpp" / "checkpoint" / "saved_type_name_test.cpp"


def saved_type_names():
    """{key: name} of every saved type, from the rows of the C++ table."""
    text = NAMES_TABLE.read_text()
    found = dict(re.findall(r'\{"(\w+)", SavedAlgorithm::\w+, GenomeKind::\w+, \d,\s*"([^"]*)"\}', text))
    declared = int(re.search(r"std::array<NameRow, (\d+)> saved_names", text).group(1))
    assert len(found) == declared
    return found


NAMES = saved_type_names()


def type_name_of(image):
    """The type name field of a checkpoint image: after the magic and the version."""
    v = image[8]
    (length,) = struct.unpack_from("<H", image, 9 + v)
    return image[11 + v:11 + v + length].decode()


def squares(x):
    x = np.asarray(x, dtype=float)
    return float(((x - 1.0) ** 2).sum())


def valley(x):
    x = np.asarray(x, dtype=float)
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


def objectives_of(k):
    def value(x):
        x = np.asarray(x, dtype=float)
        return [float(((x - j / k) ** 2).sum()) for j in range(k)]
    return value


def balls(x):
    centres = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])
    return float(x @ x), 2.0 * x, ((x - centres) ** 2).sum(axis=1) - 9.0, 2.0 * (x - centres)


XOR_IN = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
XOR_OUT = np.array([0.0, 1.0, 1.0, 0.0])


def xor(network):
    return 4.0 - float(((network.feed_forward().activate(XOR_IN)[:, 0] - XOR_OUT) ** 2).sum())


# Per list genome kind (the suffix in the type names): the genome, the GA's operators,
# the multi-objective variation, a local-search neighbour.
LISTS = {
    "real": ({"type": "real", "bounds": [[0.0, 2.0]] * 3},
             {"crossover": {"type": "simulated_binary", "eta": 15}, "mutate": {"type": "polynomial", "eta": 20,
                                                                                "rate": 0.3}},
             {"type": "gaussian", "sigma": 0.2, "rate": 0.5}),
    "integer": ({"type": "integer", "bounds": [[0, 9]] * 3},
                {"crossover": {"type": "uniform"}, "mutate": {"type": "uniform", "rate": 0.3}},
                {"type": "uniform", "count": 1}),
    "binary": ({"type": "binary", "length": 12},
               {"crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "rate": 0.1}},
               {"type": "bit_flip", "count": 1}),
    "permutation": ({"type": "permutation", "length": 5},
                    {"crossover": {"type": "order"}, "mutate": {"type": "swap", "count": 1}},
                    {"type": "swap", "count": 1}),
    "adaptive": ({"type": "adaptive_real", "bounds": [[0.0, 2.0]] * 3, "initial_step": 0.2},
                 {"crossover": {"type": "uniform"}, "mutate": {"type": "self_adaptive"}},
                 {"type": "self_adaptive"}),
}
SELECT = {"type": "tournament", "size": 2}
FOUR = {"type": "real", "bounds": [[-2, 2], [-2, 2], [0.5, 0.5], [-1.5, 3]]}
TREE = quorlane.RegressionProblem("Koza-1")
TREE_VARIATION = {"crossover": {"type": "subtree", "internal_rate": 0.8},
                  "mutate": {"type": "subtree", "max_depth": 2}}


def ga(kind, seed):
    return {"type": "ga", "population_size": 6, "seed": seed, "select": SELECT, **LISTS[kind][1]}


def tree_ga(seed):
    return {"type": "ga", "population_size": 8, "seed": seed, "select": SELECT, **TREE_VARIATION}


def tree_genome():
    return json.loads(description(TREE.primitives(), max_depth=6, max_size=40, depths=(1, 3)))


def de(seed):
    return {"type": "de", "population_size": 6, "seed": seed}


def islands(members):
    return {"type": "islands", "islands": members, "interval": 2, "migrants": 1, "topology": "random", "seed": 3}


def multi(algorithm, kind, k):
    variation = {"crossover": LISTS[kind][1]["crossover"], "mutate": LISTS[kind][1]["mutate"]}
    if algorithm == "moead_real_de":
        algorithm, kind = "moead_de", "real"
        variation["crossover"] = {"type": "differential_evolution", "f": 0.5, "cr": 0.9, "repair": "random"}
    record = {"type": algorithm, "population_size": 8, "seed": 9, "variation": variation}
    if algorithm == "nsga3":
        record["reference_directions"] = quorlane.das_dennis(k, 3 if k < 4 else 1).tolist()
    if algorithm in ("moead", "moead_de"):
        del record["population_size"]
        record.update(type="moead", weights=quorlane.das_dennis(k, {2: 5, 3: 2}.get(k, 1)).tolist(), neighbors=3)
    if algorithm == "sms_emoa":
        record["offspring"] = 3
    return record


BO = {"type": "bo", "initial_points": 3, "raw_samples": 16, "acquisition_starts": 1, "hyperparameter_starts": 1}
STAGED_INNER = {"first_order": {"type": "first_order", "step": {"type": "adam", "learning_rate": 0.05},
                                "gradients": "central"},
                "lbfgsb": {"type": "lbfgsb", "gradients": "forward", "memory": 3},
                "mma": {"type": "mma", "method": "gcmma"}}


def staged(index):
    pass


def case(key):
    """A type's run: (genome, algorithm, objectives, fitness, run keywords, stop, total)."""
    single = ["minimize"]
    mma_extra = {"combined_gradient": True, "constraints": 2}
    if m := re.fullmatch(r"moead_real_de_(\d)", key):
        k = int(m.group(1))
        return LISTS["real"][0], multi("moead_real_de", "real", k), ["minimize"] * k, objectives_of(k), {}, 5, 11
    if m := re.fullmatch(r"(nsga2|nsga3|moead|sms_emoa|spea2)_(\w+)_(\d)", key):
        algorithm, kind, k = m.group(1), m.group(2), int(m.group(3))
        if kind == "tree":
            record = {"type": "nsga2", "population_size": 8, "seed": 7, "variation": TREE_VARIATION}
            return tree_genome(), record, ["minimize"] * k, quorlane.WithSize(TREE), {}, 5, 11
        return LISTS[kind][0], multi(algorithm, kind, k), ["minimize"] * k, objectives_of(k), {}, 5, 11
    if m := re.fullmatch(r"(islands_)?ga_(\w+)", key):
        if m.group(2) == "tree":
            members = [tree_ga(1), tree_ga(2)]
            return tree_genome(), (islands(members) if m.group(1) else members[0]), single, TREE, {}, 5, 11
        members = [ga(m.group(2), 1), ga(m.group(2), 2)]
        return LISTS[m.group(2)][0], (islands(members) if m.group(1) else members[0]), single, squares, {}, 5, 11
    if m := re.fullmatch(r"local_search_(\w+)", key):
        record = {"type": "local_search", "neighbor": LISTS[m.group(1)][2], "neighbors": 3,
                  "acceptance": {"type": "improving"}, "restart": [3, 2], "seed": 4}
        return LISTS[m.group(1)][0], record, single, squares, {}, 5, 11
    if m := re.fullmatch(r"continuation_(\w+)", key):
        inner = m.group(1)
        record = {"type": "continuation", "algorithm": {**STAGED_INNER[inner], "seed": 5}, "stages": 3,
                  "generations": 3, "keep": "state"}
        if inner == "mma":
            return ({"type": "real", "bounds": [[0.0, 5.0]] * 3}, record, single, balls,
                    {**mma_extra, "on_stage": staged}, 4, 8)
        return FOUR, record, single, valley, {"on_stage": staged}, 5, 8
    real3 = {"type": "real", "bounds": [[-3.0, 3.0]] * 3}
    simple = {
        "islands_de": (real3, islands([de(1), de(2)])),
        "de": (real3, de(1)),
        "es": (real3, {"type": "es", "parents": 2, "offspring": 4, "seed": 1}),
        "pso": (real3, {"type": "pso", "population_size": 6, "seed": 1}),
        "cmaes": (real3, {"type": "cmaes", "seed": 1}),
        "open_es": (real3, {"type": "open_es", "population_size": 6, "seed": 1}),
        "nelder_mead": (FOUR, {"type": "nelder_mead", "seed": 1}),
        "first_order": (FOUR, {**STAGED_INNER["first_order"], "seed": 1}),
        "lbfgsb": (FOUR, {**STAGED_INNER["lbfgsb"], "seed": 1}),
    }
    if key in simple:
        return *simple[key], single, valley if simple[key][0] is FOUR else squares, {}, 5, 11
    if key == "mma":
        record = {"type": "mma", "method": "mma", "initial_genome": [4.0, 3.0, 2.0], "seed": 1}
        return {"type": "real", "bounds": [[0.0, 5.0]] * 3}, record, single, balls, mma_extra, 4, 7
    if key in ("bo", "bo_integer"):
        genome = real3 if key == "bo" else {"type": "integer", "bounds": [[-4, 4], [0, 6]]}
        return genome, {**BO, "seed": 1}, single, squares, {}, 2, 4
    if key == "neat":
        return ({"type": "network", "inputs": 2, "outputs": 1},
                {"type": "neat", "population_size": 12, "seed": 41}, ["maximize"], xor, {}, 3, 6)
    return None


def test_every_saved_type_has_a_sweep_case():
    assert len(NAMES) >= 164
    assert [key for key in NAMES if case(key) is None] == []


@pytest.mark.parametrize("parallel", [False, True], ids=["serial", "parallel"])
@pytest.mark.parametrize("key", sorted(NAMES))
def test_every_saved_type_resumes_exactly(key, parallel, tmp_path):
    genome, algorithm, objectives, fitness, extra, stop, total = case(key)

    def text(generations):
        return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": objectives,
                           "stop": {"generations": generations}})

    check_resume_matches_unbroken(text, fitness, tmp_path, stop, total, parallel=parallel, **extra)
    # The case runs the type it stands for.
    assert type_name_of((tmp_path / "whole").read_bytes()) == NAMES[key]
