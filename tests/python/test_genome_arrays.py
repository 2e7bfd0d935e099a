import numpy as np
import pytest

import _quorlane_bridge_probe as probe

RNG = np.random.default_rng(7)
BITS_70 = [int(b) for b in RNG.integers(0, 2, 70)]

# kind, genome as the probe takes it, expected array
ONE_GENOME = [
    ("binary", BITS_70, np.array(BITS_70, dtype=bool)),
    ("binary", [1] * 64, np.ones(64, dtype=bool)),
    # Bit i is bit i mod 64 of word i div 64, bit 0 the least significant.
    ("binary", ([0x8000000000000001, 0b100001], 70),
     np.isin(np.arange(70), [0, 63, 64, 69])),
    ("binary", ([5], 3), np.array([True, False, True])),
    ("integer", [-(2**63), -1, 0, 2**63 - 1], np.array([-(2**63), -1, 0, 2**63 - 1], dtype=np.int64)),
    ("permutation", [2, 0, 3, 1], np.array([2, 0, 3, 1], dtype=np.int64)),
    ("real", [0.5, -0.0, 1e300], np.array([0.5, -0.0, 1e300])),
    # The step size stays out.
    ("adaptive_real", ([0.25, 0.75], 3.0), np.array([0.25, 0.75])),
    ("real", [], np.zeros(0)),
]


@pytest.mark.parametrize("kind, genome, expected", ONE_GENOME)
def test_one_genome(kind, genome, expected):
    a = probe.genome_array(kind, genome)
    assert a.dtype == expected.dtype and a.shape == expected.shape
    assert np.array_equal(a, expected)
    if a.dtype == np.float64:
        assert np.signbit(a).tolist() == np.signbit(expected).tolist()
    assert a.flags.c_contiguous and a.flags.writeable and a.flags.owndata
    assert probe.genome_array(kind, genome) is not a


DTYPE = {"binary": np.bool_, "integer": np.int64, "permutation": np.int64, "real": np.float64,
         "adaptive_real": np.float64}


def genomes_of(kind, rows):
    """The probe's form of each row of a 2-D list."""
    if kind == "adaptive_real":
        return [(row, 0.5) for row in rows]
    return rows


ROWS = {
    "binary": [[1, 0, 1, 1], [0, 0, 0, 1], [1, 1, 1, 0]],
    "integer": [[-5, 0, 7, 2**62], [1, 2, 3, 4], [9, 8, 7, 6]],
    "permutation": [[0, 1, 2, 3], [3, 2, 1, 0], [1, 3, 0, 2]],
    "real": [[0.5, 1.5, -2.0, 3.25], [0.0, 0.0, 0.0, 0.0], [1e-300, 2.0, 3.0, 4.0]],
    "adaptive_real": [[0.5, 1.5, -2.0, 3.25], [0.0, 0.0, 0.0, 0.0], [1e-300, 2.0, 3.0, 4.0]],
}


@pytest.mark.parametrize("kind", list(ROWS))
def test_batch_array_has_a_row_per_genome(kind):
    a = probe.batch_array(kind, genomes_of(kind, ROWS[kind]))
    assert a.shape == (3, 4) and a.dtype == DTYPE[kind]
    assert a.flags.c_contiguous and a.flags.writeable
    assert np.array_equal(a, np.array(ROWS[kind], dtype=DTYPE[kind]))
    assert np.array_equal(a[2], np.array(ROWS[kind][2], dtype=DTYPE[kind]))


@pytest.mark.parametrize("kind", list(ROWS))
def test_batch_array_of_nothing_and_of_empty_genomes(kind):
    assert probe.batch_array(kind, []).shape == (0, 0)
    empty = probe.batch_array(kind, genomes_of(kind, [[], []]))
    assert empty.shape == (2, 0) and empty.dtype == DTYPE[kind]


@pytest.mark.parametrize("kind", list(ROWS))
@pytest.mark.parametrize("rows, text", [
    ([[1, 0, 1, 0], [1, 0, 1, 0, 1]], "ShapeError/IncompatibleShape: incompatible shapes"),
    ([[1, 0, 1, 0], [1, 0, 1]], "ShapeError/OutOfBounds: out of bounds indexing"),
])
def test_batch_array_of_genomes_of_different_lengths(kind, rows, text):
    with pytest.raises(ValueError) as info:
        probe.batch_array(kind, genomes_of(kind, rows))
    assert str(info.value) == "genomes of different lengths: " + text


def int64_spare(shape=(3, 4), order="C"):
    return np.full(shape, -1, dtype=np.int64, order=order)


class Subclass(np.ndarray):
    pass


def read_only():
    a = int64_spare()
    a.flags.writeable = False
    return a


# spare, whether the permutation generation of ROWS goes into it
SPARES = [
    ("fits", int64_spare, True),
    ("equivalent dtype", lambda: np.full((3, 4), -1, dtype=np.longlong), True),
    ("subclass", lambda: int64_spare().view(Subclass), True),
    ("float64", lambda: np.full((3, 4), -1.0), False),
    ("one row too many", lambda: int64_spare((4, 4)), False),
    ("one column too many", lambda: int64_spare((3, 5)), False),
    ("one-dimensional", lambda: np.full(12, -1, dtype=np.int64), False),
    ("read-only", read_only, False),
    ("column-major", lambda: int64_spare(order="F"), False),
    ("strided view", lambda: np.full((3, 8), -1, dtype=np.int64)[:, ::2], False),
    ("byte-swapped", lambda: np.full((3, 4), -1, dtype=">i8"), False),
    ("not an array", lambda: [[-1] * 4] * 3, False),
]


@pytest.mark.parametrize("why, make, fits", SPARES, ids=[s[0] for s in SPARES])
def test_fill_spare(why, make, fits):
    spare = make()
    before = np.array(spare, copy=True)
    assert probe.fill_spare("permutation", spare, ROWS["permutation"]) is fits
    if fits:
        assert np.array_equal(spare, np.array(ROWS["permutation"]))
    else:
        assert np.array_equal(np.asarray(spare), before), "a refused spare was written"


@pytest.mark.parametrize("kind", list(ROWS))
def test_fill_spare_refills_each_kind_and_refuses_misfits(kind):
    spare = np.zeros((3, 4), dtype=DTYPE[kind])
    assert probe.fill_spare(kind, spare, genomes_of(kind, ROWS[kind]))
    assert np.array_equal(spare, np.array(ROWS[kind], dtype=DTYPE[kind]))
    # The binary rows are rewritten whole: no byte of the previous generation stays.
    again = [row[::-1] for row in ROWS[kind]]
    assert probe.fill_spare(kind, spare, genomes_of(kind, again))
    assert np.array_equal(spare, np.array(again, dtype=DTYPE[kind]))

    kept = spare.copy()
    assert not probe.fill_spare(kind, spare, [])
    assert not probe.fill_spare(kind, np.zeros((2, 0), dtype=DTYPE[kind]), genomes_of(kind, [[], []]))
    mixed = genomes_of(kind, [ROWS[kind][0], ROWS[kind][1], ROWS[kind][2][:3]])
    assert not probe.fill_spare(kind, spare, mixed)
    assert np.array_equal(spare, kept)


def test_fill_spare_refuses_single_precision_for_reals():
    assert not probe.fill_spare("real", np.zeros((3, 4), dtype=np.float32), ROWS["real"])


def test_a_binary_row_of_70_bits():
    genomes = [BITS_70, BITS_70[::-1]]
    a = probe.batch_array("binary", genomes)
    assert a.shape == (2, 70) and a.dtype == np.bool_
    assert np.array_equal(a, np.array(genomes, dtype=bool))
    spare = np.zeros((2, 70), dtype=bool)
    assert probe.fill_spare("binary", spare, genomes)
    assert np.array_equal(spare, a)
