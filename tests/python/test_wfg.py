"""WFG1 to WFG9 from Python: their objectives against pymoo's on seeded random genomes,
the problem functions, a short NSGA-II run on a built-in WFG problem, and the small
samples of the two-objective samplers that WFG1 shares its steps with."""

import json

import numpy as np
import pytest

import quorlane

pymoo_problems = pytest.importorskip("pymoo.problems")


def description(member, m, k=None, l=20):
    d = {"type": f"wfg{member}", "objectives": m, "distance": l}
    if k is not None:
        d["position"] = k
    return json.dumps(d)


def random_genomes(n, count, seed):
    rng = np.random.default_rng(seed)
    return rng.random((count, n)) * (2.0 * np.arange(1, n + 1))


# (objectives, k, l): the registry's settings, and short and long groups (pymoo takes k >= 4).
SETTINGS = [(m, 4 if m == 2 else 2 * (m - 1), 20) for m in range(2, 7)] + [
    (2, 5, 2), (3, 6, 4), (4, 6, 8), (5, 8, 2), (6, 15, 6), (2, 9, 10)]


@pytest.mark.parametrize("member", range(1, 10))
@pytest.mark.parametrize("m, k, l", SETTINGS)
def test_objectives_agree_with_pymoo(member, m, k, l):
    genomes = random_genomes(k + l, 40, seed=member * 100 + m * 10 + k)
    ours = quorlane.evaluate(description(member, m, k, l), genomes)
    peer = pymoo_problems.get_problem(f"wfg{member}", n_var=k + l, n_obj=m, k=k).evaluate(genomes)
    np.testing.assert_allclose(ours, peer, rtol=1e-12, atol=0)


def test_bounds_and_descriptions():
    info = quorlane.problem_info(description(4, 3))
    assert info["name"] == "WFG4" and info["genome"] == "real" and info["constraints"] == 0
    assert info["bounds"] == [(0.0, 2.0 * i) for i in range(1, 25)]
    assert info["ideal_point"] == [0.0] * 3 and info["nadir_point"] == [2.0, 4.0, 6.0]
    assert info["optimum"] is None and "2006" in info["reference"] and info["reference_url"].startswith("https://")
    # k defaults to 4 for two objectives and to 2(M - 1) above.
    assert len(quorlane.problem_info(description(1, 2))["bounds"]) == 24
    assert len(quorlane.problem_info(description(1, 6))["bounds"]) == 30
    wfg3 = quorlane.problem_info(description(3, 3))
    assert wfg3["ideal_point"] is None and wfg3["nadir_point"] is None
    assert quorlane.problem_info(description(3, 2))["nadir_point"] == [2.0, 4.0]


def test_problem_functions():
    genomes = random_genomes(24, 3, seed=5)
    values = quorlane.evaluate(description(7, 3), genomes)
    assert values.shape == (3, 3) and np.isfinite(values).all()
    assert quorlane.constraints(description(7, 3), genomes[0]).shape == (0,)
    genomes[1, 3] = np.nan
    assert np.isnan(quorlane.evaluate(description(7, 3), genomes)[1]).all()
    with pytest.raises(ValueError) as caught:
        quorlane.evaluate(description(7, 3), np.zeros((1, 23)))
    assert str(caught.value) == "WFG7 takes genomes of 24 genes, not 23"
    with pytest.raises(ValueError) as caught:
        quorlane.problem_optimum(description(7, 3))
    assert str(caught.value) == "problem_optimum is for the problems of quorlane.problems.binary"
    for m in range(2, 7):
        names = quorlane.multi_problem_names(m)
        assert [n for n in names if n.startswith("WFG")] == [f"WFG{i}" for i in range(1, 10)]


def test_optimal_fronts():
    assert quorlane.optimal_front(description(3, 4), 10) is None
    assert quorlane.optimal_front(description(3, 2), 3).tolist() == [[0, 4], [1, 2], [2, 0]]
    assert quorlane.optimal_front(description(2, 3), 26).shape == (34, 3)
    front = quorlane.optimal_front(description(6, 4), 20)
    assert front.shape[1] == 4
    np.testing.assert_allclose(((front / [2, 4, 6, 8]) ** 2).sum(axis=1), 1.0, rtol=1e-12)
    for member in range(1, 10):
        assert quorlane.optimal_front(description(member, 2), 0).shape == (0, 2)
        assert quorlane.optimal_front(description(member, 2), 1).tolist() == [[0.0, 4.0]]
    # The samples are fronts of the problems themselves: no random genome dominates them.
    for member in (1, 2, 4, 9):
        front = quorlane.optimal_front(description(member, 2), 50)
        values = quorlane.evaluate(description(member, 2), random_genomes(24, 500, seed=member))
        dominated = (values[:, None, :] <= front[None, :, :]).all(axis=2) & (values[:, None, :] < front[None, :, :]).any(axis=2)
        assert not dominated.any()


def test_a_short_nsga2_run_on_wfg4():
    problem = description(4, 3)
    n = 24
    config = {"genome": {"type": "real", "bounds": [[0, 2 * i] for i in range(1, n + 1)]},
              "algorithm": {"type": "nsga2", "population_size": 40, "seed": 7,
                            "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                          "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1 / n}}},
              "objectives": ["minimize"] * 3, "stop": {"generations": 30}}
    first = quorlane.run(json.dumps(config), None, problem=problem)
    again = quorlane.run(json.dumps(config), None, problem=problem, parallel=True)
    assert first["generations"] == 30 and first["front_objectives"].shape[1] == 3
    assert np.array_equal(first["front_objectives"], again["front_objectives"])
    assert np.array_equal(first["front_objectives"], quorlane.evaluate(problem, first["front_genomes"]))
    # Every objective is x_M + 2m h_m with h_m in [0, 1].
    assert (first["front_objectives"] >= 0).all() and (first["front_objectives"] <= [3, 5, 7]).all()


@pytest.mark.parametrize("problem, n, points", [
    ('{"type": "wfg1", "objectives": 2, "distance": 2}', 1, [[0.0, 4.0]]),
    ('{"type": "zdt3", "variables": 30}', 1, [[0.0, 1.0]]),
    ('{"type": "bnh"}', 1, [[0.0, 50.0]]),
    ('{"type": "bnh"}', 2, [[0.0, 50.0], [200.0, 0.0]]),
    ('{"type": "bnh"}', 5, [[0, 50], [12.5, 28.125], [50, 12.5], [112.5, 3.125], [200, 0]]),
    ('{"type": "srn"}', 1, [[24.5, -24.75]]),
    ('{"type": "osy"}', 1, [[-242.0, 28.0]]),
    ('{"type": "constr"}', 1, [[0.3888888888888889, 9.0]]),
    ('{"type": "constr"}', 2, [[0.3888888888888889, 9.0], [0.5277777777777778, 4.263157894736842]]),
])
def test_small_samples_of_the_two_objective_samplers(problem, n, points):
    assert quorlane.optimal_front(problem, n).tolist() == points
    assert quorlane.optimal_front(problem, 0).shape == (0, 2)


def test_zdt3_and_wfg1_sample_ends():
    zdt3 = quorlane.optimal_front('{"type": "zdt3", "variables": 30}', 3)
    assert zdt3[0].tolist() == [0.0, 1.0] and zdt3[1, 0] == 0.23208698115000004 and zdt3[2, 0] == 0.8518328654
    assert zdt3[1, 1] == pytest.approx(0.321949324615103, abs=1e-15)
    assert zdt3[2, 1] == pytest.approx(-0.7733690123266405, abs=1e-15)
    wfg1 = quorlane.optimal_front('{"type": "wfg1", "objectives": 2, "distance": 2}', 200)
    chords = np.hypot(*np.diff(wfg1, axis=0).T)
    assert wfg1[0].tolist() == [0.0, 4.0] and wfg1[-1] == pytest.approx([2.0, 0.0], abs=1e-12)
    # Equal arc lengths along a curve of about 4.8185: the chords are nearly equal.
    assert chords.sum() == pytest.approx(4.8185, abs=5e-3) and chords.max() / chords.min() < 1.05
