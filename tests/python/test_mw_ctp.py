"""The MW and CTP problems from Python: agreement with pymoo (a test-only oracle) on
seeded random genomes, the problem functions on their rows, and short NSGA-II runs on
the built-in problems."""

import zlib

import numpy as np
import pytest

import quorlane
from problem_support import call_problem, check_short_runs, description, ours, peer_genomes, relative_close

pymoo_problems = pytest.importorskip("pymoo.problems")


TWO_OBJECTIVE_MW = [1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13]


@pytest.mark.parametrize("k", TWO_OBJECTIVE_MW)
def test_two_objective_mw_agree_with_pymoo(k):
    peer = pymoo_problems.get_problem(f"mw{k}", n_var=15)
    x = peer_genomes(peer, zlib.crc32(f"mw{k}".encode()), 300)
    # Half of the genomes on the front's distance-variable surface, where the
    # constraints decide.
    x[:150, 1:] = x[:150, 1:] * 0.01 + np.arange(1, 15) / 15 * (0.99 if k in (2, 6, 10, 13) else 0)
    problem = description(f"mw{k}", variables=15)
    assert np.array_equal(quorlane.problem_info(problem)["bounds"], np.stack([peer.xl, peer.xu], axis=1).tolist())
    f, g = peer.evaluate(x, return_values_of=["F", "G"])
    objectives, violations, values = ours(problem, x)
    relative_close(objectives, f)
    g = g.reshape(len(x), -1)
    if k in (12, 13):
        g = g[:, ::-1]  # pymoo lists these two constraints the other way round
    relative_close(values, g)
    assert np.array_equal(violations, np.clip(values, 0, None).sum(axis=1))


@pytest.mark.parametrize("m", [2, 3, 4, 5, 6])
@pytest.mark.parametrize("k", [4, 8, 14])
def test_scalable_mw_agree_with_pymoo(k, m):
    n = m + 12
    peer = pymoo_problems.get_problem(f"mw{k}", n_var=n, n_obj=m)
    x = peer_genomes(peer, zlib.crc32(f"mw{k}".encode()) + m, 300)
    # Half of the genomes near g = 1, where the constraint decides.
    if k == 14:
        # g3 = 1: each distance gene 1 - (its predecessor - 1/2)^2.
        for i in range(m - 1, n):
            x[:150, i] = 1 - (x[:150, i - 1] - 0.5) ** 2 + (x[:150, i] - 0.5) * 1e-3
    else:
        near = (0.5 + np.arange(m - 1, n) / (2 * n)) ** (1 / (n - m)) if k == 4 else np.arange(m - 1, n) / n
        x[:150, m - 1:] = np.clip(near + (x[:150, m - 1:] - 0.5) * 1e-3, 0, 1)
    problem = description(f"mw{k}", objectives=m)
    f, g = peer.evaluate(x, return_values_of=["F", "G"])
    objectives, violations, values = ours(problem, x)
    relative_close(objectives, f)
    relative_close(values, g.reshape(len(x), -1))
    assert np.array_equal(violations, np.clip(values, 0, None).sum(axis=1))
    assert (values > 0).any() and (values <= 0).any()
    info = quorlane.problem_info(problem)
    assert info["name"] == f"MW{k}" and len(info["bounds"]) == n and info["constraints"] == 1


@pytest.mark.parametrize("k", range(1, 9))
def test_ctp_agree_with_pymoo(k):
    peer = pymoo_problems.get_problem(f"ctp{k}")
    # pymoo's CTP6 and CTP8 take x2 up to 20, ours up to 10 (CTP7's both 1): half of
    # the genomes keep x2 in [0, 1], the rest in our range.
    x = np.random.default_rng(zlib.crc32(f"ctp{k}".encode())).random((400, 2))
    x[200:, 1] *= 10 if k in (6, 8) else 1
    f, g = peer.evaluate(x, return_values_of=["F", "G"])
    objectives, violations, values = ours(description(f"ctp{k}"), x)
    relative_close(objectives, f)
    g = g.reshape(len(x), -1)
    # pymoo scales its constraints (and its CTP1 derives rounded constants of its own):
    # the signs agree away from the boundary.
    away = np.abs(values) > (1e-3 if k == 1 else 1e-9)
    assert away.mean() > 0.9
    assert np.array_equal(np.sign(values[away]), np.sign(g[away]))
    assert (values > 0).any() and (values <= 0).any()
    assert np.array_equal(violations, np.clip(values, 0, None).sum(axis=1))


# ---- the problem functions on the new rows --------------------------------------------------

CTP = [f"CTP{k}" for k in range(1, 9)]
MW2 = [f"MW{k}" for k in TWO_OBJECTIVE_MW]


def test_names():
    names = quorlane.multi_problem_names(2)
    listed = [name for name in names if name in CTP + MW2]
    assert listed == CTP + MW2
    assert names.index("CONSTR") < names.index("CTP1")
    for m in range(2, 7):
        names = quorlane.multi_problem_names(m)
        assert [name for name in names if name in ("MW4", "MW8", "MW14")] == ["MW4", "MW8", "MW14"]


@pytest.mark.parametrize("tag, genes, constraints, ideal, nadir", [
    ("ctp1", 2, 2, [0, 0.5420190], [1, 1]),
    ("ctp3", 2, 1, [0, 0.29466], [0.97082, 1]),
    ("ctp6", 2, 1, [0, 0.88126], [1, 3.69575]),
    ("mw1", 15, 1, [0, 0.15], [1, 1]),
    ("mw6", 15, 1, [0.0163286, 0], [1.1, 1.0998788]),
    ("mw11", 15, 4, None, None),
    ("mw13", 15, 2, [0, 0.0183109], [1.5, 4]),
])
def test_problem_info(tag, genes, constraints, ideal, nadir):
    problem = description(tag) if tag.startswith("ctp") else description(tag, variables=15)
    info = quorlane.problem_info(problem)
    assert info["name"] == tag.upper() and len(info["bounds"]) == genes and info["constraints"] == constraints
    assert info["reference"] and info["optimum"] is None
    if ideal is not None:
        np.testing.assert_allclose(info["ideal_point"], ideal, rtol=0, atol=1e-5)
        np.testing.assert_allclose(info["nadir_point"], nadir, rtol=0, atol=1e-5)
    url = info["reference_url"]
    assert url is None if tag == "ctp8" else url.startswith("https://doi.org/10.")


def test_optimal_fronts():
    front = quorlane.optimal_front(description("ctp1"), 3)
    np.testing.assert_allclose(front, [[0, 1], [0.33366, 0.71630], [0.66790, 0.59780]], rtol=0, atol=1e-5)
    for tag in ("ctp2", "ctp7", "mw3", "mw12"):
        problem = description(tag) if tag.startswith("ctp") else description(tag, variables=15)
        for n in (0, 1, 2, 10, 100):
            assert quorlane.optimal_front(problem, n).shape == (n, 2)
    np.testing.assert_allclose(quorlane.optimal_front(description("mw7", variables=4), 2), [[0, 1.15], [1.15, 0]],
                               rtol=0, atol=1e-12)
    objectives, violations = quorlane.evaluate(description("ctp2"), np.array([[0.0, 0.0], [1.0, 0.0]]))
    assert objectives[0].tolist() == [0.0, 1.0] and violations[0] == 0.0
    assert violations[1] == pytest.approx(0.2212, abs=1e-4)
    assert quorlane.constraints(description("mw13", variables=3), np.array([0, 1 / 3, 2 / 3])).tolist() == [0.0, -0.0]


@pytest.mark.parametrize("call, problem, message", [
    ("evaluate", description("mw2", variables=15), "MW2 takes genomes of 15 genes, not 11"),
    ("constraints", description("ctp4"), "CTP4 takes genomes of 2 genes, not 12"),
    ("optimal_front", description("mw5", variables=2), "MW needs at least 3 variables, not 2"),
    ("problem_optimum", description("ctp2"), "problem_optimum is for the problems of quorlane.problems.binary"),
    ("problem_optimum", description("mw9", variables=15),
     "problem_optimum is for the problems of quorlane.problems.binary"),
])
def test_refusals(call, problem, message):
    with pytest.raises(ValueError) as caught:
        call_problem(call, problem)
    assert str(caught.value) == message


# ---- runs on the built-in problems ------------------------------------------------------------

@pytest.mark.parametrize("problem, bounds", [
    (description("mw1", variables=15), [[0.0, 1.0]] * 15),
    (description("ctp2"), [[0.0, 1.0]] * 2),
])
def test_short_runs(problem, bounds):
    check_short_runs(problem, bounds)
