"""Checkpoints and resume of the evolution strategy, the particle swarm, CMA-ES and
OpenES: a run stopped and resumed ends exactly where an unbroken run ends, with the
same result and the same last checkpoint file."""

import json

import numpy as np
import pytest

import quorlane
from resume_support import check_resume_matches_unbroken


def bowl(x):
    return float(((x - 1) ** 2).sum())


def steps(x):
    # Plateaus: CMA-ES ranks flat often and restarts every few generations.
    return float(np.floor(x).sum())


SIX = {"type": "real", "bounds": [[-5, 5]] * 6}
TWO = {"type": "real", "bounds": [[-5, 5], [2, 2], [-3, 7]]}

# name: genome, algorithm (a function of parallel_breeding), fitness
SETUPS = {
    "es-one-comma-intermediate": (SIX, lambda pb: {"type": "es", "parents": 3, "offspring": 9, "step_sizes": "one",
                                                   "parallel_breeding": pb}, bowl),
    "es-per-gene-plus-dominant": (SIX, lambda pb: {"type": "es", "parents": 4, "offspring": 6, "selection": "plus",
                                                   "recombination": "dominant", "rho": 2,
                                                   "parallel_breeding": pb}, bowl),
    "es-plus-intermediate-rho": (TWO, lambda pb: {"type": "es", "parents": 4, "offspring": 5, "selection": "plus",
                                                  "rho": 2, "parallel_breeding": pb}, bowl),
    "pso-global": (SIX, lambda pb: {"type": "pso", "population_size": 10}, bowl),
    "pso-ring": (SIX, lambda pb: {"type": "pso", "population_size": 10, "ring": 2}, bowl),
    "cmaes-full": (SIX, lambda pb: {"type": "cmaes"}, bowl),
    "cmaes-diagonal": (SIX, lambda pb: {"type": "cmaes", "covariance": "diagonal"}, bowl),
    "cmaes-ipop": (TWO, lambda pb: {"type": "cmaes", "restarts": "ipop"}, steps),
    "cmaes-bipop": (TWO, lambda pb: {"type": "cmaes", "restarts": "bipop"}, steps),
    "cmaes-bipop-diagonal": (SIX, lambda pb: {"type": "cmaes", "restarts": "bipop", "covariance": "diagonal",
                                              "initial_step": 0.5}, steps),
    "open_es-sgd": (SIX, lambda pb: {"type": "open_es", "population_size": 8, "parallel_breeding": pb,
                                     "optimizer": {"type": "sgd", "learning_rate": 0.05, "momentum": 0.8}}, bowl),
    "open_es-adam-mean": (SIX, lambda pb: {"type": "open_es", "population_size": 6, "evaluate_mean": True,
                                           "parallel_breeding": pb, "sigma": 0.05}, bowl),
}
MODES = {"serial": {}, "parallel": {"parallel": True}, "parallel_breeding": {}}
# Only ES and OpenES breed on the worker pool.
CASES = [(setup, mode) for setup in SETUPS for mode in MODES
         if mode != "parallel_breeding" or setup.startswith(("es-", "open_es-"))]


def text(genome, algorithm, generations):
    return json.dumps({"genome": genome, "algorithm": {**algorithm, "seed": 31}, "objectives": ["minimize"],
                       "stop": {"generations": generations}})


@pytest.mark.parametrize("setup, mode", CASES)
def test_a_resumed_run_ends_where_an_unbroken_one_ends(setup, mode, tmp_path):
    genome, make, fitness = SETUPS[setup]
    algorithm = make(mode == "parallel_breeding")
    kwargs = MODES[mode]
    check_resume_matches_unbroken(lambda generations: text(genome, algorithm, generations), fitness, tmp_path, 17, 40,
                                  **kwargs)


@pytest.mark.parametrize("setup", ["es-one-comma-intermediate", "pso-ring", "cmaes-bipop", "open_es-adam-mean"])
def test_a_resume_with_other_settings_is_refused(setup, tmp_path):
    genome, make, fitness = SETUPS[setup]
    first = tmp_path / "first"
    quorlane.run(text(genome, make(False), 3), fitness, checkpoint=first, checkpoint_every=1)
    other = {**make(False), "seed": 32}
    config = json.dumps({"genome": genome, "algorithm": other, "objectives": ["minimize"],
                         "stop": {"generations": 5}})
    with pytest.raises(Exception, match="was saved by a run with other settings"):
        quorlane.run(config, fitness, resume=first)
