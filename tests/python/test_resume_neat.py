"""Checkpoints and resume of NEAT runs: a run stopped and resumed ends exactly where an
unbroken run ends, with the same result and the same last checkpoint file, serial and on
the worker pool; another run's checkpoint and a damaged one are refused."""

import json

import numpy as np
import pytest

import quorlane
from resume_support import check_resume_matches_unbroken, without_seconds

X = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
Y = np.array([0.0, 1.0, 1.0, 0.0])


def xor_feed_forward(network):
    out = network.feed_forward().activate(X)[:, 0]
    return 4.0 - float(((out - Y) ** 2).sum())


def xor_recurrent(network):
    # Three steps per case, so that cycles matter.
    r = network.recurrent()
    total = 0.0
    for x, y in zip(X, Y):
        r.reset()
        for _ in range(3):
            out = r.activate(x)
        total += (out[0] - y) ** 2
    return 4.0 - float(total)


# Raised structural rates, so that the registers, splits and species grow between saves.
BUSY = {"population_size": 40, "structural_mutation": [0.3, 0.4]}
SETUPS = {
    "feed-forward": ({**BUSY}, xor_feed_forward),
    "recurrent-unconnected": ({**BUSY, "feed_forward": False, "initial": "unconnected",
                               "activation": "tanh"}, xor_recurrent),
    "raw-sharing-small-species": ({**BUSY, "sharing": "raw", "compatibility": [1.0, 1.0, 0.4, 0.5],
                                   "stagnation": 3, "selection": [1, 0.5]}, xor_feed_forward),
}
MODES = {"serial": {}, "parallel": {"parallel": True}}


def text(algorithm, generations, seed=41):
    return json.dumps({"genome": {"type": "network", "inputs": 2, "outputs": 1},
                       "algorithm": {"type": "neat", **algorithm, "seed": seed}, "objectives": ["maximize"],
                       "stop": {"generations": generations}})


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("setup", SETUPS)
def test_a_resumed_run_ends_where_an_unbroken_one_ends(setup, mode, tmp_path):
    algorithm, fitness = SETUPS[setup]
    check_resume_matches_unbroken(lambda generations: text(algorithm, generations), fitness, tmp_path, 9, 22,
                                  **MODES[mode])


def test_a_resume_at_the_stop_takes_everything_from_the_file(tmp_path):
    first = tmp_path / "first"
    stopped = quorlane.run(text(BUSY, 6), xor_feed_forward, checkpoint=first, checkpoint_every=4)
    calls = []

    def counted(network):
        calls.append(1)
        return xor_feed_forward(network)

    resumed = quorlane.run(text(BUSY, 6), counted, resume=first)
    assert calls == [] and without_seconds(resumed) == without_seconds(stopped)


def test_other_settings_and_damaged_files_are_refused(tmp_path):
    first = tmp_path / "first"
    quorlane.run(text(BUSY, 3), xor_feed_forward, checkpoint=first, checkpoint_every=1)
    with pytest.raises(Exception, match="was saved by a run with other settings"):
        quorlane.run(text(BUSY, 5, seed=42), xor_feed_forward, resume=first)
    damaged = tmp_path / "damaged"
    data = bytearray(first.read_bytes())
    data[len(data) // 2] ^= 0x40
    damaged.write_bytes(bytes(data))
    with pytest.raises(Exception, match="can't resume from"):
        quorlane.run(text(BUSY, 5), xor_feed_forward, resume=damaged)
