"""The constrained DTLZ, DTLZ8/9 and DC-DTLZ problems from Python: agreement with pymoo
(a test-only oracle) on seeded random genomes and on lattice fronts, the problem
functions on the new rows, and short NSGA-II runs on the built-in problems."""

import json
import zlib

import numpy as np
import pytest

import quorlane
from problem_support import call_problem, check_short_runs, ours

many = pytest.importorskip("pymoo.problems.many")
from pymoo.util.ref_dirs import get_reference_directions  # noqa: E402


def description(tag, m, **extra):
    return json.dumps({"type": tag, "objectives": m, **extra})


def genomes(n_var, seed, count=200):
    return np.random.default_rng(seed).random((count, n_var))


def close(a, b):
    np.testing.assert_allclose(a, b, rtol=1e-12, atol=1e-12)


# (tag, pymoo class, base n_var offset, radius given to both or None)
CDTLZ = [
    ("c1_dtlz1", many.C1DTLZ1, 4, None),
    ("c1_dtlz3", many.C1DTLZ3, 9, 9.0),
    ("c2_dtlz2", many.C2DTLZ2, 9, 0.5),
    ("c3_dtlz1", many.C3DTLZ1, 4, None),
    ("c3_dtlz4", many.C3DTLZ4, 4, None),
]


@pytest.mark.parametrize("m", [2, 3, 5])
@pytest.mark.parametrize("tag, peer, offset, radius", CDTLZ, ids=[c[0] for c in CDTLZ])
def test_constrained_dtlz_agree_with_pymoo(tag, peer, offset, radius, m):
    n = m + offset
    extra = {} if radius is None else {"radius": radius}
    theirs = peer(n_var=n, n_obj=m, **({} if radius is None else {"r": radius}))
    x = genomes(n, zlib.crc32(tag.encode()) + m)
    # On and near the front, so both signs of the constraints occur.
    x[:100, m - 1:] = 0.5 + (x[:100, m - 1:] - 0.5) * 0.05
    x[:50, m - 1:] = 0.5
    x[100:150, m - 1:] = 0.5 + (x[100:150, m - 1:] - 0.5) * 0.006  # C1-DTLZ3's band needs 1 + g in (4, 9)
    f, g = theirs.evaluate(x, return_values_of=["F", "G"])
    objectives, violations, values = ours(description(tag, m, **extra), x)
    np.testing.assert_allclose(objectives, f, rtol=1e-12, atol=0)
    g = g.reshape(len(x), -1)
    band = slice(100, 150)
    close(np.delete(values, band, axis=0), np.delete(g, band, axis=0))
    # There 1 + g comes from a sum that cancels to a few hundredths, and C1-DTLZ3's
    # product of differences magnifies the last bits of it.
    np.testing.assert_allclose(values[band], g[band], rtol=1e-10, atol=1e-12)
    assert np.array_equal(violations, np.clip(values, 0, None).sum(axis=1))
    assert (values > 0).any() and (values <= 0).any()


DC = [
    ("dc1_dtlz1", many.DC1DTLZ1, 4, 0.5), ("dc1_dtlz3", many.DC1DTLZ3, 9, 0.5),
    ("dc2_dtlz1", many.DC2DTLZ1, 4, 0.9), ("dc2_dtlz3", many.DC2DTLZ3, 9, 0.5),
    ("dc3_dtlz1", many.DC3DTLZ1, 4, 0.5), ("dc3_dtlz3", many.DC3DTLZ3, 9, 0.5),
]


def distance_g(x, m):
    u = x[:, m - 1:] - 0.5
    return 100 * (u.shape[1] + (u * u - np.cos(20 * np.pi * u)).sum(axis=1))


@pytest.mark.parametrize("m", [2, 3, 6])
@pytest.mark.parametrize("tag, peer, offset, b", DC, ids=[c[0] for c in DC])
def test_dc_dtlz_agree_with_pymoo(tag, peer, offset, b, m):
    n = m + offset
    x = genomes(n, zlib.crc32(tag.encode()) + m)
    x[:100, m - 1:] = 0.5 + (x[:100, m - 1:] - 0.5) * 1e-3
    f = peer(n_var=n, n_obj=m).evaluate(x, return_values_of=["F"])
    objectives, violations, values = ours(description(tag, m), x)
    np.testing.assert_allclose(objectives, f, rtol=1e-12, atol=1e-12)
    g = distance_g(x, m)
    if tag.startswith("dc1"):
        expected = many.constraint_dc1(x, a=3, b=b)
    elif tag.startswith("dc2"):
        # pymoo's DC2 scales its g by 1/100 inside.
        expected = many.constraints_dc2(100 * g, a=3, b=b)
    else:
        expected = many.constraints_dc3(x, g, a=3, b=b)
    expected = np.asarray(expected).reshape(len(x), -1)
    if tag.startswith("dc3"):
        # pymoo lists the constraint on g first, then one for every gene: ours are the
        # position genes' and the one on g last.
        expected = np.concatenate([expected[:, 1:m], expected[:, :1]], axis=1)
    # The constraints on g take cos((a pi) g) with g in the hundreds: the last bits of g,
    # summed in another order here, move them by up to about 1e-11.
    on_g = slice(0, 2) if tag.startswith("dc2") else slice(m - 1, m) if tag.startswith("dc3") else slice(0, 0)
    np.testing.assert_allclose(values[:, on_g], expected[:, on_g], rtol=1e-12, atol=1e-9)
    close(np.delete(values, on_g, axis=1), np.delete(expected, on_g, axis=1))
    assert np.array_equal(violations, np.clip(values, 0, None).sum(axis=1))


def assert_same_sets(a, b, tol):
    """Every point of each list has one within tol in the other; the sizes agree."""
    assert a.shape == b.shape
    distances = np.abs(a[:, None, :] - b[None, :, :]).max(axis=2)
    assert distances.min(axis=1).max() <= tol and distances.min(axis=0).max() <= tol


def lattice_size(h, m):
    return len(get_reference_directions("das-dennis", m, n_partitions=h))


@pytest.mark.parametrize("tag, peer, m, n", [
    ("c2_dtlz2", many.C2DTLZ2, 3, 10), ("c2_dtlz2", many.C2DTLZ2, 3, 91), ("c2_dtlz2", many.C2DTLZ2, 5, 100),
    ("c3_dtlz4", many.C3DTLZ4, 3, 91), ("c3_dtlz4", many.C3DTLZ4, 4, 100), ("c3_dtlz4", many.C3DTLZ4, 6, 30),
])
def test_lattice_fronts_are_pymoos(tag, peer, m, n):
    kwargs = {"r": 0.4 if m == 3 else 0.5} if tag == "c2_dtlz2" else {}
    problem = peer(n_var=m + 9, n_obj=m, **kwargs)
    # The same search on pymoo's lattices: the smallest division with at least n lattice
    # points, grown until at least n of them are kept.
    h = 1
    while lattice_size(h, m) < n:
        h += 1
    while True:
        theirs = np.asarray(problem.pareto_front(get_reference_directions("das-dennis", m, n_partitions=h), use_cache=False))
        if len(theirs) >= n:
            break
        h += 1
    mine = quorlane.optimal_front(description(tag, m), n)
    assert_same_sets(mine, theirs, 1e-15)


# ---- the problem functions on the new rows --------------------------------------------------

MINE = ["C1-DTLZ1", "C1-DTLZ3", "C2-DTLZ2", "convex C2-DTLZ2", "C3-DTLZ1", "C3-DTLZ4", "DTLZ8", "DTLZ9",
        "DC1-DTLZ1", "DC1-DTLZ3", "DC2-DTLZ1", "DC2-DTLZ3", "DC3-DTLZ1", "DC3-DTLZ3"]


@pytest.mark.parametrize("m", [2, 3, 4, 5, 6])
def test_names(m):
    names = quorlane.multi_problem_names(m)
    listed = [name for name in names if name in MINE]
    expected = [name for name in MINE
                if not (name in ("C1-DTLZ3", "convex C2-DTLZ2") and m not in (3, 5)) and not (name == "DTLZ8" and m == 2)]
    assert listed == expected
    # In registry order: the constrained block, then DC-DTLZ last.
    assert names[-6:] == MINE[-6:]
    assert names.index("C1-DTLZ1") < names.index("DTLZ9") < names.index("DC1-DTLZ1")


def test_problem_info():
    info = quorlane.problem_info(description("c2_dtlz2", 3))
    assert info["name"] == "C2-DTLZ2" and len(info["bounds"]) == 12 and info["constraints"] == 1
    assert info["ideal_point"] == [0.0] * 3 and info["nadir_point"] == [1.0] * 3 and info["optimum"] is None
    assert info["reference"] and info["reference_url"].startswith("https://doi.org/")
    assert quorlane.problem_info(description("c3_dtlz4", 4))["nadir_point"] == [2.0] * 4
    assert quorlane.problem_info(description("c3_dtlz4", 4))["constraints"] == 4
    assert quorlane.problem_info(description("c1_dtlz1", 5))["nadir_point"] == [0.5] * 5
    dtlz8 = quorlane.problem_info(description("dtlz8", 3))
    assert dtlz8["nadir_point"] == [0.75, 0.75, 1.0] and len(dtlz8["bounds"]) == 30 and dtlz8["constraints"] == 3
    assert quorlane.problem_info(description("dtlz9", 2))["constraints"] == 1
    dc1 = quorlane.problem_info(description("dc1_dtlz1", 2))
    np.testing.assert_allclose(dc1["ideal_point"], [0, 1 / 9], rtol=0, atol=1e-15)
    np.testing.assert_allclose(dc1["nadir_point"], [7 / 18, 0.5], rtol=0, atol=1e-15)
    assert len(dc1["bounds"]) == 6 and dc1["constraints"] == 1
    assert quorlane.problem_info(description("dc3_dtlz3", 4, variables=20))["constraints"] == 4
    assert quorlane.problem_info(description("convex_c2_dtlz2", 4, radius=0.3))["name"] == "convex C2-DTLZ2"


def test_optimal_front_and_evaluate():
    front = quorlane.optimal_front(description("dc1_dtlz1", 2), 4)
    np.testing.assert_allclose(front, [[0, 0.5], [1 / 18, 4 / 9], [5 / 18, 2 / 9], [7 / 18, 1 / 9]], rtol=0, atol=1e-15)
    assert quorlane.optimal_front(description("convex_c2_dtlz2", 2, radius=0.8), 5).shape == (0, 2)
    assert quorlane.optimal_front(description("dtlz8", 3), 6).shape == (11, 3)
    assert quorlane.optimal_front(description("c3_dtlz1", 3), 0).shape == (0, 3)
    objectives, violations = quorlane.evaluate(description("c1_dtlz1", 2), np.full((1, 6), 0.5))
    assert objectives.tolist() == [[0.25, 0.25]] and violations.tolist() == [0.0]
    objectives, violations = quorlane.evaluate(description("dtlz9", 2), np.ones((1, 20)))
    assert objectives.tolist() == [[10.0, 10.0]] and violations.tolist() == [0.0]
    assert quorlane.constraints(description("dtlz9", 2), np.ones(20)).tolist() == [-199.0]
    assert quorlane.constraints(description("c3_dtlz1", 2), np.full(6, 0.5)).tolist() == [0.25, 0.25]


@pytest.mark.parametrize("call, problem, message", [
    ("evaluate", description("c2_dtlz2", 3), "C2-DTLZ2 takes genomes of 12 genes, not 11"),
    ("constraints", description("dc2_dtlz3", 2), "DC2-DTLZ3 takes genomes of 11 genes, not 12"),
    ("optimal_front", description("c1_dtlz3", 4), "C1-DTLZ3 has no radius for 4 objectives in the paper: give one"),
    ("optimal_front", description("dtlz8", 2), "DTLZ8 takes 3 to 6 objectives in Python, not 2"),
    ("optimal_front", description("c2_dtlz2", 3, radius=-1), "C2-DTLZ2 needs a finite radius above 0, not -1"),
    ("optimal_front", description("dc1_dtlz1", 3, a=0), "DC1-DTLZ1 needs a finite a above 0, not 0"),
    ("optimal_front", description("dc2_dtlz1", 3, b=1), "DC2-DTLZ1 needs a b between -1 and 1, not 1"),
    ("problem_optimum", description("dc1_dtlz1", 3), "problem_optimum is for the problems of quorlane.problems.binary"),
])
def test_refusals(call, problem, message):
    with pytest.raises(ValueError) as caught:
        call_problem(call, problem)
    assert str(caught.value) == message


# ---- runs on the built-in problems ------------------------------------------------------------

@pytest.mark.parametrize("tag, m, n", [("c2_dtlz2", 3, 12), ("dc1_dtlz1", 2, 6), ("dtlz8", 3, 30)])
def test_short_runs(tag, m, n):
    result, parallel = check_short_runs(description(tag, m), [[0.0, 1.0]] * n, seed=5, objectives=m)
    assert parallel["evaluations"] == result["evaluations"]
