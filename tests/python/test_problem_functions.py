"""The problem functions: evaluate, constraints, problem_info, problem_optimum, nk_tables,
optimal_front, problem_names and multi_problem_names, on single- and multi-objective
descriptions."""

import json
import math
import subprocess

import numpy as np
import pytest

import quorlane
from thread_support import ticks_during

SPHERE2 = '{"type": "sphere", "dimensions": 2}'
ONE_MAX8 = '{"type": "one_max", "bits": 8}'
GEAR = '{"type": "gear_train"}'


def f64(rows):
    return np.array(rows, dtype=np.float64)


# ---- evaluate ---------------------------------------------------------------------------

def test_shapes_and_tuples():
    values = quorlane.evaluate(SPHERE2, f64([[1, 2], [0, 0], [3, 0], [1, 1], [2, 2]]))
    assert values.tolist() == [5.0, 0.0, 9.0, 2.0, 8.0] and values.flags.c_contiguous and values.flags.writeable
    assert quorlane.evaluate(SPHERE2, np.zeros((0, 2))).shape == (0,)
    values, violations = quorlane.evaluate('{"type": "g01"}', np.zeros((0, 13)))
    assert values.shape == violations.shape == (0,)
    values, violations = quorlane.evaluate('{"type": "g01"}', np.zeros((2, 13)))
    assert violations.tolist() == [0.0, 0.0]
    objectives = quorlane.evaluate('{"type": "dtlz2", "objectives": 3}', np.zeros((0, 12)))
    assert objectives.shape == (0, 3)
    objectives, violations = quorlane.evaluate('{"type": "bnh"}', np.zeros((0, 2)))
    assert objectives.shape == (0, 2) and violations.shape == (0,)
    objectives = quorlane.evaluate('{"type": "zdt1", "variables": 3}', f64([[0.5, 0, 0], [1, 0, 0]]))
    assert objectives.tolist() == [[0.5, 1 - math.sqrt(0.5)], [1.0, 0.0]]
    assert quorlane.evaluate(ONE_MAX8, f64([[1, 0, 1, 1, -0.0, 0, 0, 1]])).tolist() == [4.0]
    assert quorlane.evaluate(GEAR, f64([[100, -3, 16, 19]])).shape == (1,)
    zdt5 = quorlane.evaluate('{"type": "zdt5", "first_bits": 2, "substrings": 1}', f64([[1, 1, 1, 1, 1, 1, 1]]))
    assert zdt5.shape == (1, 2)


@pytest.mark.parametrize("problem, genomes, message", [
    (SPHERE2, np.zeros((5, 3)), "Sphere takes genomes of 2 genes, not 3"),
    (ONE_MAX8, f64([[0] * 7 + [2]]), "OneMax takes bits, 0 or 1, as genes, not 2"),
    (ONE_MAX8, f64([[0] * 7 + [0.5]]), "OneMax takes bits, 0 or 1, as genes, not 0.5"),
    (ONE_MAX8, f64([[0] * 7 + [math.nan]]), "OneMax takes bits, 0 or 1, as genes, not NaN"),
    (ONE_MAX8, f64([[0] * 6 + [3, 0], [2] + [0] * 7]), "OneMax takes bits, 0 or 1, as genes, not 3"),
    (ONE_MAX8, f64([[0, 4] + [5] * 6]), "OneMax takes bits, 0 or 1, as genes, not 4"),
    (ONE_MAX8, f64([[2] * 7]), "OneMax takes genomes of 8 bits, not 7"),
    (GEAR, f64([[12.5, 20, 30, 40]]), "GearTrain takes whole numbers as genes, not 12.5"),
    (GEAR, f64([[12, 20, 30, math.inf]]), "GearTrain takes whole numbers as genes, not inf"),
    (GEAR, f64([[12, 20, 30]]), "GearTrain takes genomes of 4 genes, not 3"),
    ('{"type": "zdt5", "first_bits": 2, "substrings": 1}', f64([[1] * 6 + [-0.5]]),
     "ZDT5 takes bits, 0 or 1, as genes, not -0.5"),
    ('{"type": "zdt5", "first_bits": 2, "substrings": 1}', np.zeros((1, 6)), "ZDT5 takes genomes of 7 bits, not 6"),
    ('{"type": "dtlz2", "objectives": 3}', np.zeros((1, 11)), "DTLZ2 takes genomes of 12 genes, not 11"),
    ('{"type": "dtlz2", "objectives": 7}', np.zeros((1, 11)), "DTLZ takes 2 to 6 objectives in Python, not 7"),
    ('{"type": "two_bar_truss"}', np.zeros((1, 4)), "TwoBarTruss takes genomes of 3 genes, not 4"),
    ('{"type": "zdt1"}', np.zeros((1, 8)), "invalid problem `.`: data did not match any variant of untagged enum Config"),
])
def test_evaluate_refusals(problem, genomes, message):
    with pytest.raises(ValueError) as caught:
        quorlane.evaluate(problem, genomes)
    assert str(caught.value) == message


@pytest.mark.parametrize("genomes", [[[1.0, 2.0]], np.zeros((2, 2), dtype=np.int64), np.zeros((2, 2), dtype=bool),
                                     np.zeros(2)])
def test_evaluate_argument_types(genomes):
    with pytest.raises(TypeError) as caught:
        quorlane.evaluate(SPHERE2, genomes)
    assert "while processing 'genomes'" in caught.value.__notes__
    with pytest.raises(TypeError) as caught:
        quorlane.evaluate(3, np.zeros((1, 2)))
    assert "while processing 'problem'" in caught.value.__notes__


def test_strided_and_reversed_views():
    rng = np.random.default_rng(5)
    rows = rng.random((12, 12))
    problem = '{"type": "dtlz2", "objectives": 3}'
    expected = quorlane.evaluate(problem, rows)
    for view in (rows[::-1][::-1], np.asfortranarray(rows), rows.T.copy().T):
        assert np.array_equal(quorlane.evaluate(problem, view), expected)
    reversed_rows = rows[::-1, ::-1]
    assert np.array_equal(quorlane.evaluate(problem, reversed_rows), quorlane.evaluate(problem, reversed_rows.copy()))
    wide = rng.random((6, 4))
    assert np.array_equal(quorlane.evaluate(SPHERE2, wide[:, ::2]), (wide[:, ::2] ** 2).sum(axis=1))


def test_invalid_rows_are_nan():
    objectives = quorlane.evaluate('{"type": "zdt1", "variables": 2}', f64([[math.nan, 0.5], [0.5, 0.5]]))
    assert np.isnan(objectives[0]).all() and not np.isnan(objectives[1]).any()
    objectives, violations = quorlane.evaluate('{"type": "bnh"}', f64([[math.nan, 1.0]]))
    assert np.isnan(objectives).all() and np.isnan(violations).all()


# (description, cli name, objectives, variables, extra, constrained)
SAME_AS_CPP = [
    ({"type": "zdt3", "variables": 7}, "zdt3", 2, 7, None, False),
    ({"type": "dtlz1", "objectives": 4}, "dtlz1", 4, 8, None, False),
    ({"type": "dtlz7", "objectives": 6, "variables": 9}, "dtlz7", 6, 9, None, False),
    ({"type": "scaled_dtlz2", "objectives": 5, "factor": 2.5}, "scaled_dtlz2", 5, 14, "2.5", False),
    ({"type": "kursawe", "variables": 3}, "kur", 2, 3, None, False),
    ({"type": "osy"}, "osy", 2, 6, None, True),
    ({"type": "viennet3"}, "vnt3", 3, 2, None, False),
]


@pytest.mark.parametrize("description, name, m, n, extra, constrained", SAME_AS_CPP, ids=[c[1] for c in SAME_AS_CPP])
def test_values_are_the_cpp_problems_bit_for_bit(cli, description, name, m, n, extra, constrained):
    rng = np.random.default_rng(n * 10 + m)
    info = quorlane.problem_info(json.dumps(description))
    low, high = np.array(info["bounds"]).T
    genomes = low + (high - low) * rng.random((25, n))
    got = quorlane.evaluate(json.dumps(description), genomes)
    args = [str(cli), "evaluate", name, str(m), str(n)] + ([extra] if extra else [])
    text = "\n".join(" ".join(repr(v) for v in row) for row in genomes.tolist()) + "\n"
    done = subprocess.run(args, input=text, capture_output=True, text=True, timeout=120, check=True)
    rows = [list(map(float, line.split())) for line in done.stdout.splitlines()]
    objectives, violations = got if constrained else (got, None)
    for i, row in enumerate(rows):
        assert objectives[i].tolist() == row[:m]
        if constrained:
            assert violations[i] == row[m]
            assert quorlane.constraints(json.dumps(description), genomes[i]).tolist() == row[m + 1:]


# (type, genes, NumPy formula) for rows evaluated in blocks across the rows.
BATCHED = [
    ("rastrigin", 7, lambda x: 10 * x.shape[1] + (x * x - 10 * np.cos(2 * np.pi * x)).sum(axis=1)),
    ("ackley", 5, lambda x: 20 + math.e - 20 * np.exp(-0.2 * np.sqrt((x * x).mean(axis=1)))
     - np.exp(np.cos(2 * np.pi * x).mean(axis=1))),
    ("schwefel_2_26", 3, lambda x: -(x * np.sin(np.sqrt(np.abs(x)))).sum(axis=1)),
    ("michalewicz", 4, lambda x: -(np.sin(x) * np.sin(np.arange(1, 5) * x * x / np.pi) ** 20).sum(axis=1)),
]


@pytest.mark.parametrize("kind, n, formula", BATCHED, ids=[b[0] for b in BATCHED])
def test_many_rows_give_each_row_its_own_value(kind, n, formula):
    problem = json.dumps({"type": kind, "dimensions": n})
    low, high = np.array(quorlane.problem_info(problem)["bounds"]).T
    genomes = low + (high - low) * np.random.default_rng(54).random((600, n))
    genomes[0], genomes[1], genomes[2] = low, high, 0.0
    genomes[3, 0] = math.nan
    values = quorlane.evaluate(problem, genomes)
    alone = [quorlane.evaluate(problem, genomes[i : i + 1])[0] for i in range(len(genomes))]
    assert np.array_equal(values, alone, equal_nan=True)
    assert math.isnan(values[3])
    finite = ~np.isnan(genomes).any(axis=1)
    np.testing.assert_allclose(values[finite], formula(genomes[finite]), rtol=1e-12, atol=1e-12)


def test_other_threads_run_during_a_long_evaluate():
    # A rotated sphere costs n^2 per row: a second or so for these rows, on 16 MB of genomes.
    problem = '{"type": "rotated", "problem": {"type": "sphere", "dimensions": 500}, "seed": 1}'
    genomes = np.full((4000, 500), 0.5)
    assert ticks_during(lambda: quorlane.evaluate(problem, genomes)) >= 2


# ---- constraints ------------------------------------------------------------------------

def test_constraints():
    assert quorlane.constraints(SPHERE2, np.zeros(2)).shape == (0,)
    # (x1 - 5)^2 + x2^2 - 25 and 7.7 - (x1 - 8)^2 - (x2 + 3)^2 at the origin
    assert quorlane.constraints('{"type": "bnh"}', f64([0, 0])).tolist() == [0.0, 7.7 - 64 - 9]
    g03 = quorlane.constraints('{"type": "g03"}', np.full(10, 0.1))
    assert g03.shape == (1,)  # one equality
    g05 = quorlane.constraints('{"type": "g05"}', np.zeros(4))
    assert g05.shape == (5,)  # two inequalities, then three equalities
    assert quorlane.constraints(GEAR, f64([0.5, math.nan, 1e300, -4])).shape == (0,)
    assert quorlane.constraints('{"type": "zdt5", "first_bits": 1, "substrings": 1}', np.ones(6)).shape == (0,)


@pytest.mark.parametrize("problem, genome, message", [
    (ONE_MAX8, f64([0] * 6 + [2]), "OneMax takes bits, 0 or 1, as genes, not 2"),
    (ONE_MAX8, f64([0] * 7), "OneMax takes genomes of 8 bits, not 7"),
    (GEAR, f64([12, 20, 30]), "GearTrain takes genomes of 4 genes, not 3"),
    (SPHERE2, f64([1]), "Sphere takes genomes of 2 genes, not 1"),
    ('{"type": "tnk"}', f64([1, 2, 3]), "TNK takes genomes of 2 genes, not 3"),
    ('{"type": "zdt5", "first_bits": 1, "substrings": 1}', f64([1, 0.5]), "ZDT5 takes bits, 0 or 1, as genes, not 0.5"),
    ('{"type": "zdt5", "first_bits": 1, "substrings": 1}', f64([1, 0]), "ZDT5 takes genomes of 6 bits, not 2"),
])
def test_constraints_refusals(problem, genome, message):
    with pytest.raises(ValueError) as caught:
        quorlane.constraints(problem, genome)
    assert str(caught.value) == message


# ---- problem_info -------------------------------------------------------------------------

def test_problem_info_keys_and_values():
    sphere = quorlane.problem_info('{"type": "sphere", "dimensions": 3}')
    assert list(sphere) == ["name", "genome", "bounds", "objectives", "constraints", "optimum", "reference",
                            "reference_url"]
    assert sphere["bounds"] == [(-100.0, 100.0)] * 3 and sphere["objectives"] == ["minimize"]
    assert sphere["constraints"] == 0 and sphere["optimum"]["solutions"].shape == (1, 3)
    assert quorlane.problem_info('{"type": "g03"}')["constraints"] == 1
    one_max = quorlane.problem_info('{"type": "one_max", "bits": 5}')
    assert list(one_max) == ["name", "genome", "bounds", "objectives", "constraints", "reference", "reference_url"]
    assert one_max["genome"] == "binary" and one_max["bounds"] == [(0, 1)] * 5 and one_max["objectives"] == ["maximize"]
    knapsack = quorlane.problem_info('{"type": "knapsack_items", "weights": [3, 4], "profits": [5, 6], "capacity": 4}')
    assert (knapsack["weights"], knapsack["profits"], knapsack["capacity"], knapsack["constraints"]) == ([3, 4], [5, 6], 4, 1)
    gear = quorlane.problem_info(GEAR)
    assert gear["genome"] == "integer" and gear["bounds"][0] == (12, 60) and gear["optimum"]["solutions"].dtype == np.int64
    dtlz2 = quorlane.problem_info('{"type": "dtlz2", "objectives": 3}')
    assert list(dtlz2) == ["name", "genome", "bounds", "objectives", "constraints", "ideal_point", "nadir_point",
                           "optimum", "reference", "reference_url"]
    assert dtlz2["objectives"] == ["minimize"] * 3 and len(dtlz2["bounds"]) == 12
    assert dtlz2["ideal_point"] == [0.0] * 3 and dtlz2["nadir_point"] == [1.0] * 3 and dtlz2["optimum"] is None
    zdt5 = quorlane.problem_info('{"type": "zdt5", "first_bits": 30, "substrings": 10}')
    assert zdt5["genome"] == "binary" and len(zdt5["bounds"]) == 80
    assert quorlane.problem_info('{"type": "osy"}')["constraints"] == 6
    shifted = '{"type": "shifted", "problem": {"type": "sphere", "dimensions": 3}, "seed": 4}'
    assert np.array_equal(quorlane.problem_info(shifted)["shift"], quorlane.problem_info(shifted)["shift"])
    rotated = quorlane.problem_info(
        '{"type": "rotated", "problem": {"type": "shifted", "problem": ["sphere", 3], "seed": 1}, "seed": 2}')
    assert "shift" not in rotated and rotated["matrix"].shape == (3, 3) and rotated["center"].shape == (3,)
    assert np.allclose(rotated["matrix"] @ rotated["matrix"].T, np.eye(3))
    with pytest.raises(ValueError, match="^invalid problem"):
        quorlane.problem_info('{"type": "sphere"}')


# ---- problem_optimum and nk_tables --------------------------------------------------------

def test_problem_optimum():
    optimum = quorlane.problem_optimum('{"type": "one_max", "bits": 7}')
    assert list(optimum) == ["value", "solutions", "proven"]
    assert optimum["value"] == 7.0 and optimum["solutions"].tolist() == [[True] * 7] and optimum["proven"] is True
    for problem in (SPHERE2, '{"type": "zdt5", "first_bits": 1, "substrings": 1}', GEAR):
        with pytest.raises(ValueError, match="^problem_optimum is for the problems of quorlane.problems.binary$"):
            quorlane.problem_optimum(problem)


def test_nk_tables():
    description = '{"type": "nk_landscape", "n": 6, "k": 2, "neighborhood": "random", "seed": 9}'
    neighbors, contributions = quorlane.nk_tables(description)
    assert neighbors.shape == (6, 2) and neighbors.dtype == np.int64
    assert contributions.shape == (6, 8) and ((contributions > 0) & (contributions < 1)).all()
    again = quorlane.nk_tables(description)
    assert np.array_equal(again[0], neighbors) and np.array_equal(again[1], contributions)
    neighbors, contributions = quorlane.nk_tables('["nk_landscape", 4, 0, "adjacent", 1]')
    assert neighbors.shape == (4, 0) and contributions.shape == (4, 2)
    with pytest.raises(ValueError, match="^nk_tables is for an NK landscape$"):
        quorlane.nk_tables('{"type": "sphere", "dimensions": 0}')
    with pytest.raises(ValueError, match="`k`"):
        quorlane.nk_tables('["nk_landscape", 4, 4, "adjacent", 1]')


# ---- optimal_front and the names ----------------------------------------------------------

def test_optimal_front():
    front = quorlane.optimal_front('{"type": "zdt1", "variables": 30}', 50)
    assert front.shape[1] == 2 and front.shape[0] >= 50
    assert quorlane.optimal_front('{"type": "dtlz2", "objectives": 4}', 20).shape[1] == 4
    assert quorlane.optimal_front('{"type": "kursawe", "variables": 3}', 10) is None
    assert quorlane.optimal_front('{"type": "zdt1", "variables": 30}', 0) is not None


@pytest.mark.parametrize("problem, points, message", [
    ("not json", 16777217, "optimal_front takes at most 2^24 points, not 16777217"),
    (SPHERE2, 3, "Sphere has one objective, and an optimum instead of a front"),
    (ONE_MAX8, 3, "OneMax has one objective, and an optimum instead of a front"),
])
def test_optimal_front_refusals(problem, points, message):
    with pytest.raises(ValueError) as caught:
        quorlane.optimal_front(problem, points)
    assert str(caught.value) == message


def test_optimal_front_overflow_before_the_description():
    with pytest.raises(OverflowError) as caught:
        quorlane.optimal_front("not json", -1)
    assert "while processing 'points'" in caught.value.__notes__


def test_names():
    names = quorlane.problem_names()
    assert len(names) == 88 and names[0] == "Sphere" and names[-1] == "CarSideImpact"
    assert names == quorlane.problem_names()
    two = quorlane.multi_problem_names(2)
    assert two[:5] == ["ZDT1", "ZDT2", "ZDT3", "ZDT4", "ZDT6"] and "ZDT5" not in two
    assert quorlane.multi_problem_names(3)[:3] == ["VNT1", "VNT2", "VNT3"]
    assert quorlane.multi_problem_names(4) == quorlane.multi_problem_names(6)
    for m in range(2, 7):
        names = quorlane.multi_problem_names(m)
        assert len(names) == len(set(names))
        for name in names:
            assert isinstance(name, str)
    for m in (0, 1, 7):
        with pytest.raises(ValueError) as caught:
            quorlane.multi_problem_names(m)
        assert str(caught.value) == f"problems take 2 to 6 objectives, not {m}"
    with pytest.raises(OverflowError) as caught:
        quorlane.multi_problem_names(-1)
    assert "while processing 'objectives'" in caught.value.__notes__
    with pytest.raises(TypeError):
        quorlane.problem_names(1)


# ---- run with a multi-objective problem -----------------------------------------------------

def config(genome, objectives):
    return json.dumps({"genome": genome, "algorithm": NSGA2, "objectives": objectives, "stop": {"generations": 2}})


NSGA2 = {"type": "nsga2", "population_size": 8,
         "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                       "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.1}}}


REAL3 = {"type": "real", "bounds": [[0, 1]] * 3}


@pytest.mark.parametrize("genome, objectives, problem, message", [
    (REAL3, ["minimize"], '{"type": "dtlz2", "objectives": 3, "variables": 3}',
     "DTLZ2 has 3 objectives: use a multi-objective algorithm"),
    (REAL3, ["minimize"] * 2, '{"type": "dtlz2", "objectives": 3, "variables": 3}',
     "DTLZ2 has 3 objectives, but the algorithm has 2"),
    (REAL3, ["minimize", "maximize"], '{"type": "zdt1", "variables": 3}', "ZDT1 minimizes its objectives"),
    (REAL3, ["minimize"] * 2, '{"type": "zdt5", "first_bits": 1, "substrings": 1}', "ZDT5 needs a Binary genome"),
    ({"type": "binary", "length": 5}, ["minimize"] * 2, '{"type": "zdt5", "first_bits": 1, "substrings": 1}',
     "ZDT5 has 6 bits, but the genome has 5"),
    (REAL3, ["minimize"] * 2, '{"type": "zdt1", "variables": 4}', "ZDT1 has 4 dimensions, but the genome has 3 genes"),
    ({"type": "binary", "length": 3}, ["minimize"] * 2, '{"type": "zdt1", "variables": 3}', "ZDT1 needs a Real genome"),
    (REAL3, ["minimize"] * 2, '{"type": "four_bar_truss"}', "FourBarTruss has 4 dimensions, but the genome has 3 genes"),
])
def test_run_checks_a_multi_objective_problem(genome, objectives, problem, message):
    with pytest.raises(ValueError) as caught:
        quorlane.run(config(genome, objectives), None, problem=problem)
    assert str(caught.value) == message


def test_a_matching_run_reaches_the_algorithm():
    problem = '{"type": "zdt1", "variables": 3}'
    result = quorlane.run(config(REAL3, ["minimize"] * 2), None, problem=problem)
    assert result["generations"] == 2 and result["front_objectives"].shape[1] == 2
    assert np.array_equal(result["front_objectives"], quorlane.evaluate(problem, result["front_genomes"]))
