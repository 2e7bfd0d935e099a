import math
import struct

import numpy as np
import pytest

import quorlane
import _quorlane_bridge_probe as probe

QUIET_NAN = 0x7FF8000000000000


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


# kind, four genomes, the genomes() array expected
KINDS = [
    ("real", [[0.5, 1.0], [2.0, -0.0], [3.0, 4.0], [5.0, 6.0]], np.float64),
    ("adaptive_real", [([0.5, 1.0], 9.0), ([2.0, -0.0], 9.0), ([3.0, 4.0], 9.0), ([5.0, 6.0], 9.0)], np.float64),
    ("integer", [[-1, 2], [3, -4], [5, 6], [2**62, 0]], np.int64),
    ("permutation", [[0, 1], [1, 0], [0, 1], [1, 0]], np.int64),
    ("binary", [[1, 0], [0, 1], [1, 1], [0, 0]], np.bool_),
]


def rows_of(kind, genomes):
    return [g[0] if kind == "adaptive_real" else g for g in genomes]


@pytest.mark.parametrize("kind, genomes, dtype", KINDS, ids=[k[0] for k in KINDS])
def test_scored_snapshot_shows_scores_violations_and_genomes(kind, genomes, dtype):
    # A feasible member, an infeasible one, an invalid one and an unevaluated one.
    fitness = [(1.5, 0.0), (2.5, 0.75), (math.nan, 0.0), None]
    snap = probe.scored_snapshot(kind, list(zip(genomes, fitness)))
    assert type(snap).__name__ == "Snapshot"
    values, violations, shown = snap.values(), snap.violations(), snap.genomes()
    assert values.dtype == violations.dtype == np.float64
    assert values.shape == violations.shape == (4,)
    assert values[:2].tolist() == [1.5, 2.5] and violations[:2].tolist() == [0.0, 0.75]
    # An invalid member shows NaN as its violation too, not the 0 its fitness stores.
    for column in (values, violations):
        assert [bits(x) for x in column[2:]] == [QUIET_NAN, QUIET_NAN]
    assert shown.dtype == dtype and shown.shape == (4, 2)
    assert np.array_equal(shown, np.array(rows_of(kind, genomes), dtype=dtype))


def test_a_nan_score_shows_the_quiet_nan_whatever_its_pattern():
    odd_nan = struct.unpack("<d", struct.pack("<Q", 0xFFF0000000000123))[0]
    snap = probe.scored_snapshot("real", [([0.0], (odd_nan, 0.0))])
    assert bits(snap.values()[0]) == QUIET_NAN


def test_binary_genomes_of_70_bits():
    rng = np.random.default_rng(3)
    genomes = [[int(b) for b in rng.integers(0, 2, 70)] for _ in range(3)]
    snap = probe.scored_snapshot("binary", [(g, 1.0) for g in genomes])
    shown = snap.genomes()
    assert shown.shape == (3, 70) and shown.dtype == np.bool_
    assert np.array_equal(shown, np.array(genomes, dtype=bool))


@pytest.mark.parametrize("kind", ["real", "integer", "binary", "adaptive_real", "permutation"])
def test_an_empty_snapshot(kind):
    snap = probe.scored_snapshot(kind, [])
    assert snap.values().shape == (0,) and snap.violations().shape == (0,)
    assert snap.genomes().shape == (0, 0)
    multi = probe.multi_snapshot(kind, 3, [], True)
    assert multi.values().shape == (0, 3) and multi.violations().shape == (0,)
    assert multi.genomes().shape == (0, 0)


def test_every_call_gives_a_new_copy():
    snap = probe.scored_snapshot("real", [([1.0, 2.0], 3.0), ([4.0, 5.0], 6.0)])
    for method in (snap.values, snap.violations, snap.genomes):
        first = method()
        second = method()
        assert first is not second and np.array_equal(first, second)
        first[...] = 0
        assert np.array_equal(method(), second)


def test_multi_objective_rows_and_a_front_without_genomes():
    members = [
        ([0.1, 0.2], ([1.0, 2.0], 0.0)),
        ([0.3, 0.4], ([3.0, 4.0], 0.5)),
        # Only the first objective decides validity.
        ([0.5, 0.6], ([math.nan, 1.0], 0.0)),
        ([0.7, 0.8], ([1.0, math.nan], 0.25)),
        ([0.9, 1.0], None),
    ]
    population = probe.multi_snapshot("real", 2, members, True)
    values = population.values()
    assert values.shape == (5, 2) and values.dtype == np.float64
    assert values[:2].tolist() == [[1.0, 2.0], [3.0, 4.0]]
    assert np.isnan(values[2]).all() and np.isnan(values[4]).all()
    assert values[3, 0] == 1.0 and math.isnan(values[3, 1])
    violations = population.violations()
    assert violations[[0, 1, 3]].tolist() == [0.0, 0.5, 0.25]
    assert np.isnan(violations[[2, 4]]).all()
    assert population.genomes().shape == (5, 2)

    front = probe.multi_snapshot("real", 2, members[:2], False)
    assert front.genomes() is None
    assert front.values().shape == (2, 2)


def test_the_class():
    cls = quorlane.Snapshot
    assert "Snapshot" in quorlane.__all__
    assert cls.__name__ == "Snapshot" and cls.__module__ == "quorlane._quorlane"
    assert cls.__doc__ == (
        "Individuals after a generation: their genomes (the population's, not the front's), their\n"
        "scores or objective values (NaN for an invalid solution) and their constraint violations (0\n"
        "for a feasible solution, NaN for an invalid one). See docs/fitness.md.")
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert cls.genomes.__text_signature__ == "($self)"
    assert cls.genomes.__doc__ == "The genomes, a row each; None for a front."
    assert cls.values.__doc__ == "The scores, a 1-D array; or the objective values, a row each."
    assert cls.violations.__doc__ == "The constraint violations."
    public = {name for name in dir(cls) if not name.startswith("_")}
    assert public == {"genomes", "values", "violations"}
