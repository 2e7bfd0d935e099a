"""DAS-CMOP1 to DAS-CMOP9 and the multi-objective engineering designs from Python:
agreement with pymoo (a test-only oracle) on seeded random genomes, the problem
functions on their rows, and short NSGA-II runs on the built-in problems."""

import zlib

import numpy as np
import pytest

import quorlane
from problem_support import call_problem, check_short_runs, description, ours, peer_genomes, relative_close

dascmop = pytest.importorskip("pymoo.problems.multi.dascmop")


def violation_sums(values):
    """The positive parts added left to right, as the problems add them."""
    return np.array([sum(max(v, 0.0) for v in row) for row in values])


DIFFICULTIES = [(0.0, 0.5, 0.5), (0.5, 0.5, 0.5), (0.3, 1.0, 0.7), (1.0, 0.2, 0.0), (0.0, 0.0, 0.0)]


@pytest.mark.parametrize("k", range(1, 10))
def test_das_cmop_agrees_with_pymoo(k):
    for difficulty in DIFFICULTIES:
        peer = getattr(dascmop, f"DASCMOP{k}")(difficulty, n_var=30)
        x = peer_genomes(peer, zlib.crc32(f"dascmop{k}{difficulty}".encode()), 200)
        problem = description(f"das_cmop{k}", variables=30, difficulty=list(difficulty))
        f, g = peer.evaluate(x, return_values_of=["F", "G"])
        objectives, violations, values = ours(problem, x)
        relative_close(objectives, f)
        if difficulty[1] == 0.0:
            # pymoo widens the band at feasibility 0 to -(1e30 - g) g: the same signs.
            assert np.array_equal(np.sign(values[:, 2 if k > 6 else 1]), np.sign(g[:, 2 if k > 6 else 1]))
            band = 2 if k > 6 else 1
            keep = [j for j in range(g.shape[1]) if j != band]
            relative_close(values[:, keep], g[:, keep])
        else:
            relative_close(values, g)
        assert np.array_equal(violations, violation_sums(values))


def test_engineering_designs_agree_with_pymoo():
    from pymoo.problems.multi.carside import Carside
    from pymoo.problems.multi.truss2d import Truss2D
    from pymoo.problems.multi.welded_beam import WeldedBeam
    from pymoo.problems.multi.wrm import WRM

    for tag, peer, exact in [("two_bar_truss", Truss2D(), True), ("multi_welded_beam", WeldedBeam(), False),
                             ("multi_car_side_impact", Carside(), False), ("water_resource_planning", WRM(), True)]:
        x = peer_genomes(peer, zlib.crc32(tag.encode()), 300)
        problem = description(tag)
        assert np.array_equal(quorlane.problem_info(problem)["bounds"], np.stack([peer.xl, peer.xu], axis=1).tolist())
        f, g = peer.evaluate(x, return_values_of=["F", "G"])
        objectives, violations, values = ours(problem, x)
        relative_close(objectives, f)
        if tag == "water_resource_planning":
            # pymoo's last two differ from the published problem: 0.417 / (x1 x2) for
            # 0.417 x1 x2 and -54.58 for -54.48; those two are checked against the formulas.
            relative_close(values[:, :5], g[:, :5])
            p = x[:, 0] * x[:, 1]
            relative_close(values[:, 5], 1721.26 * x[:, 2] + 0.417 * p - 136.54 - 2000)
            relative_close(values[:, 6], 631.13 * x[:, 2] + 0.164 / p - 54.48 - 550)
        elif exact:
            relative_close(values, g)
        else:
            assert np.array_equal(np.sign(values), np.sign(g)), tag  # pymoo scales these two
        assert np.array_equal(violations, violation_sums(values))


@pytest.mark.parametrize("tag, extra, objectives, genes, constraints, ideal, nadir", [
    ("das_cmop1", {"variables": 30}, 2, 30, 11, [0.5, 0.5], [1.5, 1.5]),
    ("das_cmop1", {"variables": 2, "difficulty": [0, 1, 0]}, 2, 2, 11, [0.4999, 0.4999], [1.4999, 1.4999]),
    ("das_cmop7", {"variables": 30, "difficulty": None}, 3, 30, 7, [0.5, 0.5, 0.5], [1.448, 1.5, 1.5]),
    ("two_bar_truss", {}, 2, 3, 1, [0.004, 8432.74042711568], [0.05138701197773616, 100000]),
    ("four_bar_truss", {}, 2, 4, 0, [1400, 0.0027614237491539674], [3048.528137423857, 0.04]),
    ("multi_welded_beam", {}, 2, 4, 4, [2.3811341168918188, 0.00043903999999999997],
     [36.42124539246574, 0.01575916439153145]),
    ("disc_brake", {}, 2, 4, 5, [0.12739999999999999, 2.071040071040071], [2.793, 16.65492498369211]),
    ("multi_speed_reducer", {}, 2, 7, 11, None, None),
    ("multi_car_side_impact", {}, 3, 7, 10, [23.585657980780084, 3.58525, 10.61064375], None),
    ("rocket_injector", {}, 3, 4, 0, [0.008893413911060317, -0.4315, 0.00488], None),
    ("vehicle_crashworthiness", {}, 3, 5, 0, [1661.7078224999998, 6.1428, 0.03939999999999995], None),
    ("marine_design", {}, 3, 6, 9, None, None),
    ("water_resource_planning", {}, 5, 3, 7, None, None),
])
def test_problem_info(tag, extra, objectives, genes, constraints, ideal, nadir):
    info = quorlane.problem_info(description(tag, **extra))
    assert len(info["objectives"]) == objectives and len(info["bounds"]) == genes
    assert info["constraints"] == constraints and info["optimum"] is None
    assert info["reference"] and info["reference_url"].startswith("https://doi.org/10.")
    if ideal is not None:
        np.testing.assert_allclose(info["ideal_point"], ideal, rtol=0, atol=1e-3)
    if nadir is not None:
        np.testing.assert_allclose(info["nadir_point"], nadir, rtol=0, atol=1e-3)
    elif objectives == 3:
        assert info["nadir_point"] is None


def test_fronts_and_values():
    # Difficulty (0, 0, 0) leaves DAS-CMOP1's unconstrained front f2 = 1 - f1^2.
    front = quorlane.optimal_front(description("das_cmop1", variables=30, difficulty=[0, 0, 0]), 101)
    assert front.shape == (101, 2) and front[0].tolist() == [0.0, 1.0] and front[-1].tolist() == [1.0, 0.0]
    assert np.array_equal(front[:, 1], 1 - front[:, 0] * front[:, 0])
    seven = description("das_cmop7", variables=30, difficulty=[0, 0, 0])
    assert [len(quorlane.optimal_front(seven, n)) for n in (1, 3, 4, 100, 200, 1000)] == [3, 3, 6, 153, 325, 1225]
    truss = quorlane.optimal_front(description("two_bar_truss"), 100)
    assert truss.shape == (100, 2) and truss[0].tolist() == [0.004, 100000.0]
    assert quorlane.optimal_front(description("water_resource_planning"), 100).shape == (118, 5)
    assert quorlane.optimal_front(description("marine_design"), 10) is None
    # DAS-CMOP1 at (0, 0) with its default difficulty: only the band is violated.
    one = description("das_cmop1", variables=2)
    values = quorlane.constraints(one, np.array([0.0, 0.0]))
    assert len(values) == 11 and values[0] == -1.0
    assert values[1] == pytest.approx(0.5965735902799727, abs=1e-15)
    objectives, violations = quorlane.evaluate(one, np.array([[0.0, 0.0]]))
    assert objectives[0].tolist() == [0.0, 1.0] and violations[0] == values[1]
    objectives, violations = quorlane.evaluate(description("disc_brake"), np.array([[70.0, 70.0, 2000.0, 5.0]]))
    assert np.isnan(objectives).all()  # 0/0: the invalid record


def test_names():
    two = quorlane.multi_problem_names(2)
    assert two[34:45] == ["DAS-CMOP1", "DAS-CMOP2", "DAS-CMOP3", "DAS-CMOP4", "DAS-CMOP5", "DAS-CMOP6",
                          "TwoBarTruss", "WeldedBeam", "DiscBrake", "SpeedReducer", "FourBarTruss"]
    assert quorlane.multi_problem_names(3)[3:10] == ["DAS-CMOP7", "DAS-CMOP8", "DAS-CMOP9", "CarSideImpact",
                                                      "RocketInjector", "VehicleCrashworthiness", "MarineDesign"]
    assert quorlane.multi_problem_names(5)[0] == "WaterResourcePlanning"
    assert [len(quorlane.multi_problem_names(m)) for m in range(2, 7)] == [79, 47, 35, 38, 35]


@pytest.mark.parametrize("call, problem, message", [
    ("evaluate", description("das_cmop7", variables=3), "DAS-CMOP7 takes genomes of 3 genes, not 11"),
    ("constraints", description("marine_design"), "MarineDesign takes genomes of 6 genes, not 12"),
    ("optimal_front", description("das_cmop8", variables=2), "DAS-CMOP8 needs at least 3 variables, not 2"),
    ("problem_optimum", description("das_cmop1", variables=30),
     "problem_optimum is for the problems of quorlane.problems.binary"),
    ("problem_optimum", description("water_resource_planning"),
     "problem_optimum is for the problems of quorlane.problems.binary"),
])
def test_refusals(call, problem, message):
    with pytest.raises(ValueError) as caught:
        call_problem(call, problem)
    assert str(caught.value) == message


@pytest.mark.parametrize("problem, bounds", [
    (description("das_cmop1", variables=10), [[0.0, 1.0]] * 10),
    (description("two_bar_truss"), [[0.0, 0.01], [0.0, 0.01], [1.0, 3.0]]),
])
def test_short_runs(problem, bounds):
    check_short_runs(problem, bounds)
