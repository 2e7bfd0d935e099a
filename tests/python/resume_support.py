"""The check the resume tests share: a run stopped and resumed ends exactly where an
unbroken run ends, with the same result and the same last checkpoint file."""

import numpy as np

import quorlane


def without_seconds(result):
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in result.items() if k != "seconds"}


def check_resume_matches_unbroken(text, fitness, tmp_path, stop, total, **kwargs):
    """`text(generations)` gives the run's settings; the runs save every 4 generations."""
    whole, first, rest = tmp_path / "whole", tmp_path / "first", tmp_path / "rest"
    unbroken = quorlane.run(text(total), fitness, checkpoint=whole, checkpoint_every=4, **kwargs)
    stopped = quorlane.run(text(stop), fitness, checkpoint=first, checkpoint_every=4, **kwargs)
    assert stopped["generations"] == stop
    resumed = quorlane.run(text(total), fitness, checkpoint=rest, checkpoint_every=4, resume=first, **kwargs)
    assert without_seconds(resumed) == without_seconds(unbroken)
    assert rest.read_bytes() == whole.read_bytes()
