"""Checkpoints and resume of L-BFGS-B, the first-order methods, Nelder-Mead, local search,
MMA, Bayesian optimisation and the staged runs over the gradient methods: a run stopped (often inside a line search) and
resumed ends exactly where an unbroken run ends, with the same result and the same
last checkpoint file, serially and on the worker pool."""

import json

import numpy as np
import pytest

import quorlane
from resume_support import check_resume_matches_unbroken, without_seconds
from run_support import rosenbrock as valley, rosenbrock_gradient as valley_gradient


FOUR = {"type": "real", "bounds": [[-2, 2], [-2, 2], [0.5, 0.5], [-1.5, 3]]}

# name: algorithm settings, extra run arguments
SETUPS = {
    "lbfgsb-forward": ({"type": "lbfgsb", "gradients": "forward", "memory": 3, "restarts": 2}, {}),
    "lbfgsb-central": ({"type": "lbfgsb", "gradients": "central", "memory": 2, "restarts": 3}, {}),
    "lbfgsb-supplied": ({"type": "lbfgsb", "memory": 4, "restarts": 1}, {"gradient": valley_gradient}),
}
RULES = {"gradient": {}, "momentum": {"momentum": 0.8}, "nesterov": {"momentum": 0.7}, "adam": {},
         "adamw": {"weight_decay": 0.01}}
for rule, extra in RULES.items():
    for difference in ("forward", "central"):
        SETUPS[f"first_order-{rule}-{difference}"] = (
            {"type": "first_order", "step": {"type": rule, "learning_rate": 0.002, **extra}, "gradients": difference,
             "restarts": 2, "step_tolerance": 1e-9}, {})
SETUPS["nelder_mead-speculative"] = ({"type": "nelder_mead", "speculative": True, "restarts": 3,
                                      "tolerance": 0.01}, {})
SETUPS["nelder_mead-standard"] = ({"type": "nelder_mead", "coefficients": "standard", "restarts": 2,
                                   "tolerance": 0.05}, {})
# Local search: each rule on the five list genomes in turn, with restarts.
LISTS = {
    "real": ({"type": "real", "bounds": [[-3.0, 3.0]] * 4}, {"type": "gaussian", "sigma": 0.2, "rate": 0.5}),
    "binary": ({"type": "binary", "length": 24}, {"type": "bit_flip", "count": 1}),
    "integer": ({"type": "integer", "bounds": [[-5, 5]] * 4}, {"type": "uniform", "count": 1}),
    "permutation": ({"type": "permutation", "length": 7}, {"type": "swap", "count": 1}),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-3.0, 3.0]] * 3, "initial_step": 0.3},
                      {"type": "self_adaptive"}),
}
RULE_ON = {
    "improving": ({"type": "improving"}, "integer"),
    "not_worse": ({"type": "not_worse"}, "binary"),
    "annealing": ({"type": "annealing", "initial_temperature": 1.0, "cooling": 0.9}, "real"),
    "tabu": ({"type": "tabu", "tenure": 6}, "permutation"),
    "tabu-adaptive": ({"type": "tabu", "tenure": 3}, "adaptive_real"),
}


def list_cost(x):
    x = np.asarray(x, dtype=float)
    return float(np.sum(np.abs(x - np.arange(len(x)) % 3)) // 1)


for name, (acceptance, kind) in RULE_ON.items():
    SETUPS[f"local_search-{name}"] = ({"type": "local_search", "neighbor": LISTS[kind][1], "neighbors": 3,
                                       "acceptance": acceptance, "restart": [3, 2]}, {"genome": LISTS[kind][0]})
# MMA and GCMMA with two constraints (a sphere outside two balls) or one (a cantilever).
CENTRES = np.array([[5.0, 2.0, 1.0], [3.0, 4.0, 3.0]])
BEAM = np.array([61.0, 37.0, 19.0, 7.0, 1.0])


def balls(x):
    g = ((x - CENTRES) ** 2).sum(axis=1) - 9.0
    return float(x @ x), 2.0 * x, g, 2.0 * (x - CENTRES)


def cantilever(x):
    g = np.array([np.sum(BEAM / x ** 3) - 1.0])
    return float(0.0624 * np.sum(x)), np.full(5, 0.0624), g, (-3.0 * BEAM / x ** 4).reshape(1, 5)


for method in ("mma", "gcmma"):
    SETUPS[f"{method}-balls"] = ({"type": "mma", "method": method, "initial_genome": [4.0, 3.0, 2.0]},
                                 {"genome": {"type": "real", "bounds": [[0.0, 5.0]] * 3}, "fitness": balls,
                                  "combined_gradient": True, "constraints": 2, "stop": 7})
    SETUPS[f"{method}-cantilever"] = ({"type": "mma", "method": method, "initial_genome": [5.0] * 5},
                                      {"genome": {"type": "real", "bounds": [[1.0, 10.0]] * 5}, "fitness": cantilever,
                                       "combined_gradient": True, "constraints": 1, "stop": 9})
# Bayesian optimisation over real and integer genes, with and without constraints: the
# model is not saved, so the first ask after the resume refits it.
BO = {"type": "bo", "initial_points": 4, "raw_samples": 64, "acquisition_starts": 2, "hyperparameter_starts": 2,
      "batch": 2}


def bo_constrained(x):
    x = np.asarray(x, dtype=float)
    return float(np.sum((x - 0.4) ** 2)), np.array([x[0] - 0.5])


for kind, genome in {"real": {"type": "real", "bounds": [[-1.0, 1.0], [0.5, 0.5], [-1.0, 2.0]]},
                     "integer": {"type": "integer", "bounds": [[-4, 4], [0, 6]]}}.items():
    SETUPS[f"bo-{kind}"] = (BO, {"genome": genome, "fitness": lambda x: float(np.sum((np.asarray(x) - 0.4) ** 2)),
                                 "stop": 3, "total": 6})
    SETUPS[f"bo-{kind}-constrained"] = ({**BO, "fantasy": "liar-min"},
                                        {"genome": genome, "fitness": bo_constrained, "constraints": 1, "stop": 3,
                                         "total": 6})
MODES = {"serial": {}, "parallel": {"parallel": True}}


def text(algorithm, generations, genome=FOUR):
    return json.dumps({"genome": genome, "algorithm": {**algorithm, "seed": 31}, "objectives": ["minimize"],
                       "stop": {"generations": generations}})


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("setup", SETUPS)
def test_a_resumed_run_ends_where_an_unbroken_one_ends(setup, mode, tmp_path):
    algorithm, extra = SETUPS[setup]
    extra = dict(extra)
    genome = extra.pop("genome", None)
    fitness = extra.pop("fitness", valley if genome is None else list_cost)
    stop = extra.pop("stop", 17)
    total = extra.pop("total", 60)
    check_resume_matches_unbroken(lambda generations: text(algorithm, generations, genome or FOUR), fitness, tmp_path,
                                  stop, total, **extra, **MODES[mode])


# Staged runs: each inner method, with `keep` "state" and "point", saved in mid-stage.
INNER = {
    "first_order": ({"type": "first_order", "step": {"type": "adam", "learning_rate": 0.05}, "gradients": "central"},
                    {}),
    "lbfgsb": ({"type": "lbfgsb", "gradients": "forward", "memory": 3}, {}),
    "mma": ({"type": "mma", "method": "gcmma"}, {"combined_gradient": True, "constraints": 2}),
}


def staged_text(inner, keep, generations):
    algorithm = {"type": "continuation", "algorithm": {**inner, "seed": 5}, "stages": 4, "generations": 6,
                 "keep": keep}
    bounds = [[0.0, 5.0]] * 3 if inner["type"] == "mma" else FOUR["bounds"]
    return json.dumps({"genome": {"type": "real", "bounds": bounds}, "algorithm": algorithm,
                       "objectives": ["minimize"], "stop": {"generations": generations}})


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("keep", ["state", "point"])
@pytest.mark.parametrize("inner", INNER)
def test_a_resumed_staged_run_ends_where_an_unbroken_one_ends_and_calls_back_the_same(inner, keep, mode, tmp_path):
    settings, extra = INNER[inner]
    fitness = balls if inner == "mma" else valley

    def logged(log):
        return {"on_stage": lambda i: log.append(("start", i)),
                "on_stage_finished": lambda record, point: log.append(("end", record["index"]))}

    unbroken_log, stopped_log, resumed_log = [], [], []
    whole, first, rest = tmp_path / "whole", tmp_path / "first", tmp_path / "rest"
    unbroken = quorlane.run(staged_text(settings, keep, 60), fitness, checkpoint=whole, checkpoint_every=4,
                             **logged(unbroken_log), **extra, **MODES[mode])
    stopped = quorlane.run(staged_text(settings, keep, 9), fitness, checkpoint=first, checkpoint_every=4,
                            **logged(stopped_log), **extra, **MODES[mode])
    assert stopped["generations"] == 9
    resumed = quorlane.run(staged_text(settings, keep, 60), fitness, checkpoint=rest, checkpoint_every=4,
                            resume=first, **logged(resumed_log), **extra, **MODES[mode])
    assert without_seconds(resumed) == without_seconds(unbroken)
    assert rest.read_bytes() == whole.read_bytes()
    # The resumed run announces the stage it goes on in, then hears what the unbroken run heard after it.
    assert resumed_log[0] == ("start", stopped_log[-1][1] + (stopped_log[-1][0] == "end"))
    assert stopped_log + resumed_log[1:] == unbroken_log
    assert len(resumed["stages"]) == 4
