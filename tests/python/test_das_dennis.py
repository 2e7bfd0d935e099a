import itertools
import math

import numpy as np
import pytest

import quorlane


def enumeration(m, h):
    """Every count vector of m non-negative integers summing to h, in lexicographic
    order, each count divided by h."""
    rows = [c for c in itertools.product(range(h + 1), repeat=m) if sum(c) == h]
    return [tuple(v / h for v in c) for c in rows]


@pytest.mark.parametrize("m, h, rows", [
    (2, 4, [(0, 1), (0.25, 0.75), (0.5, 0.5), (0.75, 0.25), (1, 0)]),
    (3, 2, [(0, 0, 1), (0, 0.5, 0.5), (0, 1, 0), (0.5, 0, 0.5), (0.5, 0.5, 0), (1, 0, 0)]),
    (2, 1, [(0, 1), (1, 0)]),
    (4, 1, [(0, 0, 0, 1), (0, 0, 1, 0), (0, 1, 0, 0), (1, 0, 0, 0)]),
])
def test_rows_in_order(m, h, rows):
    got = quorlane.das_dennis(m, h)
    assert got.dtype == np.float64 and got.flags.c_contiguous
    assert got.shape == (len(rows), m)
    assert got.tolist() == [list(map(float, r)) for r in rows]


@pytest.mark.parametrize("m", range(2, 7))
@pytest.mark.parametrize("h", [1, 2, 3, 6])
def test_rows_equal_an_independent_enumeration(m, h):
    got = [tuple(r) for r in quorlane.das_dennis(objectives=m, divisions=h).tolist()]
    expected = enumeration(m, h)
    assert set(got) == set(expected) and len(got) == len(expected) == math.comb(m + h - 1, m - 1)
    assert got == expected, "lexicographic order of the counts"


def test_no_divisions_no_rows_and_unrenormalised_sums():
    for m in range(2, 7):
        assert quorlane.das_dennis(m, 0).shape == (0, m)
    rows = quorlane.das_dennis(3, 10).tolist()
    assert len(rows) == 66 and [0.2, 0.7, 0.1] in rows
    assert 0.2 + 0.7 + 0.1 == 1 - 2.0**-53


def test_the_largest_accepted_lattice():
    rows = quorlane.das_dennis(6, 69)
    assert rows.shape == (math.comb(74, 5), 6) and math.comb(74, 5) <= 2**24
    assert rows[0].tolist() == [0, 0, 0, 0, 0, 1] and rows[-1].tolist() == [1, 0, 0, 0, 0, 0]


NOTE_OBJECTIVES = ["while processing 'objectives'"]
NOTE_DIVISIONS = ["while processing 'divisions'"]


@pytest.mark.parametrize("args, error, message, notes", [
    ((1, 5), ValueError, "das_dennis takes 2 to 6 objectives, not 1", None),
    ((7, 5), ValueError, "das_dennis takes 2 to 6 objectives, not 7", None),
    ((6, 70), ValueError, "das_dennis(6, 70) would have 17259390 points, more than 2^24", None),
    ((6, 99), ValueError, "das_dennis(6, 99) would have 91962520 points, more than 2^24", None),
    ((2, 2**24), ValueError, f"das_dennis(2, {2**24}) would have {2**24 + 1} points, more than 2^24", None),
    ((3, 2**64 - 1), ValueError,
     f"das_dennis(3, {2**64 - 1}) would have {math.comb(2**64 + 1, 2)} points, more than 2^24", None),
    ((6, 2**62), ValueError,
     f"das_dennis(6, {2**62}) would have {math.comb(2**62 + 5, 5)} points, more than 2^24", None),
    ((7, -1), OverflowError, None, NOTE_DIVISIONS),
    ((-1, 3), OverflowError, None, NOTE_OBJECTIVES),
    ((3, 2**64), OverflowError, None, NOTE_DIVISIONS),
    (("3", 2), TypeError, None, NOTE_OBJECTIVES),
    ((3, 2.0), TypeError, None, NOTE_DIVISIONS),
    ((None, -1), TypeError, None, NOTE_OBJECTIVES),
])
def test_refusals(args, error, message, notes):
    with pytest.raises(error) as caught:
        quorlane.das_dennis(*args)
    if message is not None:
        assert str(caught.value) == message
    assert getattr(caught.value, "__notes__", None) == notes


def test_exactly_two_to_the_24_points_is_accepted():
    assert quorlane.das_dennis(2, 2**24 - 1).shape == (2**24, 2)


def test_both_arguments_are_required():
    with pytest.raises(TypeError):
        quorlane.das_dennis(3)
    with pytest.raises(TypeError):
        quorlane.das_dennis(divisions=3)
