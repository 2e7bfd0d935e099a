import struct

import numpy as np
import pytest

import quorlane


def uniform_rows(vectors_dir):
    """The uniform_in known answers: each row is ten draws of one bound from a fresh
    stream, which is exactly a random genome of ten genes with that bound."""
    rows = []
    for line in (vectors_dir / "rng" / "draws.tsv").read_text().splitlines():
        if line.startswith("#"):
            continue
        seed, start, op, args, _calls, results = line.split("\t")[:6]
        if op != "uniform_in" or start != "fresh":
            continue
        low, high = (struct.unpack(">d", bytes.fromhex(part.split("(")[1].rstrip(")")))[0]
                     for part in args.split())
        values = [struct.unpack(">d", bytes.fromhex(token))[0] for token in results.split()]
        rows.append((int(seed), low, high, values))
    return rows


def test_matches_the_library_draws(vectors_dir):
    rows = uniform_rows(vectors_dir)
    assert len(rows) >= 40
    for seed, low, high, expected in rows:
        got = quorlane.random_real([(low, high)] * len(expected), seed)
        assert got.dtype == np.float64 and got.shape == (len(expected),)
        assert got.tobytes() == np.array(expected, dtype=np.float64).tobytes(), (seed, low, high)


def test_same_seed_same_array_within_bounds():
    bounds = [(0.0, 1.0), (2, 2), (-1e300, 1e300), (-3.5, -3.25), (0.0, 5e-324)]
    first = quorlane.random_real(bounds, 2**64 - 1)
    again = quorlane.random_real(tuple(bounds), seed=2**64 - 1)
    assert first.tobytes() == again.tobytes()
    assert first[1] == 2.0
    for x, (low, high) in zip(first, bounds):
        assert low <= x <= high
    other = quorlane.random_real(bounds, 7)
    assert other.tobytes() != first.tobytes()
    # A fixed gene still consumes its draw: the genes after it do not shift.
    assert quorlane.random_real([(0.0, 1.0), (2, 2), (0.0, 1.0)], 5)[2] == \
        quorlane.random_real([(0.0, 1.0), (0.0, 1.0), (0.0, 1.0)], 5)[2]


@pytest.mark.parametrize("bounds, message", [
    ([], "invalid setting `Real.bounds`: a real-valued genome needs at least 1 gene"),
    ([(1.0, 0.0)], "invalid setting `Real.bounds`: the range of gene 0 is empty: 1.0..=0.0"),
    ([(0, 1), (float("nan"), 1.0)], "invalid setting `Real.bounds`: the range of gene 1 is empty: NaN..=1.0"),
    ([(0.0, float("inf"))], "invalid setting `Real.bounds`: the range of gene 0 is not finite: 0.0..=inf"),
    ([(-1e308, 1e308)], "invalid setting `Real.bounds`: the range of gene 0 is not finite: -1e308..=1e308"),
    ([(0, 1, 2)], "expected tuple of length 2, but got tuple of length 3"),
])
def test_refused_bounds(bounds, message):
    with pytest.raises(ValueError) as caught:
        quorlane.random_real(bounds, 0)
    assert str(caught.value) == message


@pytest.mark.parametrize("bounds, seed, error", [
    ([[0.0, 1.0]], 0, TypeError),        # pairs must be tuples
    ("ab", 0, TypeError),                 # a str is not taken as a sequence
    (5, 0, TypeError),
    ([(0.0, "1")], 0, TypeError),
    ([(0.0, 1.0)], -1, OverflowError),
    ([(0.0, 1.0)], 2**64, OverflowError),
    ([(0.0, 1.0)], 1.0, TypeError),
])
def test_argument_errors(bounds, seed, error):
    with pytest.raises(error):
        quorlane.random_real(bounds, seed)


def test_arguments_by_name_and_missing():
    assert quorlane.random_real(seed=3, bounds=[(0.0, 1.0)]).shape == (1,)
    with pytest.raises(TypeError):
        quorlane.random_real([(0.0, 1.0)])
