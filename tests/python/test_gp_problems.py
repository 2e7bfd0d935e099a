"""Samples, datasets and the fitness classes of trees: Regression, the regression
benchmarks, the Boolean problems and WithSize."""

import gc
import os
import subprocess
import sys
import textwrap
import weakref

import numpy as np
import pytest

import quorlane as q
from gp_support import description
from test_gp_trees import raises
from thread_support import ticks_during

KOZA1 = q.RegressionProblem("Koza-1")
MUX = q.BooleanProblem("multiplexer", 2)
ONE = q.Sample(np.linspace(-1, 1, 5), np.arange(5.0))
TWO = q.Sample(np.zeros((5, 2)), np.arange(5.0))
XY = q.regression_primitives(["add", "mul"], ["x", "y"])
REGRESSION = KOZA1.regression()
KOZA_TREE = KOZA1.primitives().parse("mul(x, x)")

MESSAGES = [
    (lambda: q.Sample(np.zeros((5, 0)), np.zeros(5)), ValueError,
     "invalid setting `sample`: 1 to 65536 columns of variables, got 0", False, None),
    (lambda: q.Sample(np.zeros((0, 2)), np.zeros(0)), ValueError, "invalid setting `sample`: at least one point",
     False, None),
    (lambda: q.Sample(np.zeros((3, 2)), np.zeros(4)), ValueError,
     "invalid setting `sample`: column 0 has 3 values for 4 targets", False, None),
    (lambda: q.Sample([1.0, np.nan], [1.0, 2.0]), ValueError, "invalid setting `sample`: every value finite", False, None),
    (lambda: q.Sample([1.0, 2.0], [1.0, np.inf]), ValueError, "invalid setting `sample`: every value finite", False, None),
    (lambda: q.Sample(np.zeros((2, 3, 4)), np.zeros(2)), ValueError,
     "x is a 2-D array, a point per row, or a 1-D array of one variable, not of shape [2, 3, 4]", False, None),
    (lambda: q.Sample(np.zeros(2), np.zeros((2, 1))), TypeError,
     "'ndarray' object is not an instance of 'ndarray[float64, ndim=1]'", False, "while processing 'y'"),
    (lambda: q.Dataset(ONE, TWO), ValueError,
     "invalid setting `test`: the test sample has 2 variables, the training sample 1", False, None),
    (lambda: q.Dataset(3), TypeError, "'int' object is not an instance of 'Sample'", False, "while processing 'training'"),
    (lambda: q.Dataset(ONE, test=3), TypeError, "'int' object is not an instance of 'Sample'", False,
     "while processing 'test'"),
    (lambda: q.Regression(KOZA1.primitives(), q.Dataset(ONE), metric="RMSE"), ValueError,
     'metric is "rmse", "mse" or "mae", not "RMSE"', False, None),
    (lambda: KOZA1.regression(metric="L1"), ValueError, 'metric is "rmse", "mse" or "mae", not "L1"', False, None),
    (lambda: KOZA1.regression(metric="L1", linear_scaling=1), TypeError, "'int' object is not an instance of 'bool'",
     False, "while processing 'linear_scaling'"),
    (lambda: q.Regression(MUX.primitives(), q.Dataset(ONE)), ValueError,
     "Regression takes a primitive set of ql.gp.regression's functions", False, None),
    (lambda: q.Regression(XY, q.Dataset(ONE)), ValueError,
     "invalid setting `primitives`: the variable y is beyond the dataset's 1", False, None),
    (lambda: q.Regression(KOZA1.primitives(), q.Dataset(ONE), "mse"), TypeError,
     "Regression.__new__() takes 2 positional arguments but 3 were given", False, None),
    (lambda: q.Regression(KOZA1.primitives(), ONE), TypeError, "'Sample' object is not an instance of 'Dataset'", False,
     "while processing 'dataset'"),
    (lambda: REGRESSION(XY.parse("x")), ValueError, "the tree is of another primitive set: use a tree of this one",
     False, None),
    (lambda: REGRESSION.evaluate(MUX.primitives().parse("a0")), ValueError,
     "the tree is of another primitive set: use a tree of this one", False, None),
    (lambda: REGRESSION.evaluate("x"), TypeError, "'str' object is not an instance of 'Tree'", False,
     "while processing 'tree'"),
    (lambda: q.Regression(XY, q.Dataset(TWO)).values(XY.parse("x"), ONE), ValueError,
     "the sample has 1 variables, the primitive set 2", False, None),
    (lambda: REGRESSION.values(XY.parse("x"), "sample"), TypeError, "'str' object is not an instance of 'Sample'",
     False, "while processing 'sample'"),
    (lambda: REGRESSION.error(XY.parse("x"), ONE), ValueError,
     "the tree is of another primitive set: use a tree of this one", False, None),
    (lambda: q.RegressionProblem("koza-1"), ValueError, 'no regression problem named "koza-1"', False, None),
    (lambda: q.RegressionProblem("Nguyen-9").target([0.5]), ValueError, "a point of Nguyen-9 has 2 values, not 1",
     False, None),
    (lambda: KOZA1.target("1"), TypeError, "can't take a 'str' as a sequence", False, "while processing 'point'"),
    (lambda: q.BooleanProblem("multiplexer", 0), ValueError,
     "invalid setting `Multiplexer.address_bits`: must be 1 to 4, got 0", False, None),
    (lambda: q.BooleanProblem("even_parity", 21), ValueError,
     "invalid setting `EvenParity.inputs`: the problem must have 2 to 20 inputs (2^20 cases), got 21", False, None),
    (lambda: q.BooleanProblem("parity", 3), ValueError, 'no Boolean problem "parity"', False, None),
    (lambda: q.BooleanProblem("even_parity", -1), OverflowError, "", True, "while processing 'size'"),
    (lambda: MUX.errors(KOZA_TREE), ValueError, "the tree is of another primitive set: use a tree of this one", False,
     None),
    (lambda: MUX.outputs(KOZA_TREE), ValueError, "the tree is of another primitive set: use a tree of this one", False,
     None),
    (lambda: MUX(KOZA_TREE), ValueError, "the tree is of another primitive set: use a tree of this one", False, None),
    (lambda: q.WithSize(KOZA1)(MUX.primitives().parse("a0")), ValueError,
     "the tree is of another primitive set: use a tree of this one", False, None),
    (lambda: q.WithSize(q.WithSize(KOZA1)), ValueError,
     "WithSize takes a ql.gp.regression.Regression, a regression problem or a Boolean problem, not WithSize(Koza1())",
     False, None),
    (lambda: q.WithSize(len), ValueError,
     "WithSize takes a ql.gp.regression.Regression, a regression problem or a Boolean problem, not "
     "<built-in function len>", False, None),
]


@pytest.mark.parametrize("case", range(len(MESSAGES)))
def test_messages(case):
    call, kind, text, prefix, note = MESSAGES[case]
    raises(call, kind, text, prefix, note)


def test_sample_and_dataset():
    s = q.Sample(np.array([1.0, 2.0, 3.0]), [4, 5, 6])
    assert (s.variables, s.points, len(s)) == (1, 3, 3) and s.x.shape == (3, 1)
    assert repr(q.Sample(np.zeros(20), np.zeros(20))) == "Sample(20 points of 1 variables)"
    two = q.Sample(np.arange(6, dtype=np.int64).reshape(3, 2), [1, 2, 3])
    assert np.array_equal(two.x, [[0, 1], [2, 3], [4, 5]]) and two.y.tolist() == [1.0, 2.0, 3.0]
    strided = np.arange(12.0).reshape(3, 4)[:, ::2]
    assert np.array_equal(q.Sample(strided, np.arange(3.0)).x, strided)
    assert q.Sample([0, 0, 0, 0], [1, 2, 3, 4]).deviation() == np.sqrt(1.25)
    d = q.Dataset(q.Sample(np.zeros(20), np.zeros(20)))
    assert repr(d) == "Dataset(20 training points)" and d.test is None and d.variables == 1
    d = KOZA1.dataset()
    assert repr(d) == "Dataset(20 training points, 101 test points)"
    assert d.training is not d.training and np.array_equal(d.training.x, d.training.x)


def test_benchmarks():
    assert (KOZA1.name, KOZA1.formula, repr(KOZA1), KOZA1.reference_url) == ("Koza-1", "x^4 + x^3 + x^2 + x", "Koza1()", None)
    assert KOZA1.dataset().variables == 1 and KOZA1.dataset().test.points == 101
    assert np.allclose(KOZA1.dataset().test.x[:, 0], np.arange(101) / 100 * 2 - 1, rtol=0, atol=1e-15)
    n10 = q.RegressionProblem("Nguyen-10")
    assert repr(n10) == "Nguyen10()" and n10.reference_url.startswith("http")
    assert KOZA1.target([0.5]) == 0.5 ** 4 + 0.5 ** 3 + 0.5 ** 2 + 0.5
    assert n10.target((0.3, 0.7)) == pytest.approx(2 * np.sin(0.3) * np.cos(0.7), rel=1e-15)
    assert KOZA1(KOZA_TREE) == KOZA1.regression().evaluate(KOZA_TREE)
    for name in ["Koza-1", "Koza-2", "Koza-3"] + [f"Nguyen-{n}" for n in range(1, 13)]:
        problem = q.RegressionProblem(name)
        data = problem.dataset().training
        assert np.allclose([problem.target(p) for p in data.x], data.y, rtol=1e-15, atol=1e-15)


def rmse(a, b):
    return float(np.sqrt(np.mean((a - b) ** 2)))


@pytest.mark.parametrize("name", ["Koza-2", "Nguyen-9"])
def test_regression_agrees_with_numpy(name):
    problem = q.RegressionProblem(name)
    primitives = problem.primitives()
    data = problem.dataset()
    trees = q.gp_ramped_half_and_half(description(primitives, depths=(1, 3)), 20, 4)
    checked = 0
    for tree in trees:
        regression = problem.regression()
        v = regression.values(tree, data.training)
        if not np.all(np.isfinite(v)) or np.ptp(v) == 0:
            continue
        checked += 1
        t = data.training.y
        slope = np.sum((v - v.mean()) * (t - t.mean())) / np.sum((v - v.mean()) ** 2)
        intercept = t.mean() - slope * v.mean()
        got_intercept, got_slope = regression.scaling(tree)
        assert got_slope == pytest.approx(slope, rel=1e-9, abs=1e-12)
        assert got_intercept == pytest.approx(intercept, rel=1e-9, abs=1e-12)
        scaled = got_intercept + got_slope * v
        assert regression.evaluate(tree) == pytest.approx(rmse(scaled, t), rel=1e-9, abs=1e-12)
        vt = regression.values(tree, data.test)
        predicted = regression.predict(tree, data.test)
        assert np.array_equal(predicted, got_slope * vt + got_intercept)
        assert regression.error(tree, data.test) == pytest.approx(rmse(predicted, data.test.y), rel=1e-9, abs=1e-12)
        for metric, measure in (("mse", lambda a, b: np.mean((a - b) ** 2)), ("mae", lambda a, b: np.mean(np.abs(a - b)))):
            other = problem.regression(metric=metric)
            assert other.metric == metric and other.evaluate(tree) == pytest.approx(measure(scaled, t), rel=1e-9, abs=1e-12)
        plain = problem.regression(linear_scaling=False)
        assert plain.scaling(tree) == (0.0, 1.0) and np.array_equal(plain.predict(tree, data.test), vt)
        assert plain(tree) == pytest.approx(rmse(v, t), rel=1e-9, abs=1e-12)
        text = regression.display(tree)
        assert text.endswith(f" * ({tree})") and " + " in text and plain.display(tree) == str(tree)
        assert problem(tree) == regression.evaluate(tree)
    assert checked >= 5


def test_regression_edges():
    data = q.Dataset(q.Sample(np.linspace(0, 1, 4), np.array([1.0, 2.0, 4.0, 8.0])))
    primitives = q.regression_primitives(["add", "div", "mul"], ["x"], '{"type": "choice", "values": [0.5, 2.0]}')
    regression = q.Regression(primitives, data)
    assert repr(regression) == 'Regression(metric="rmse", linear_scaling=True)'
    assert regression.metric == "rmse" and regression.linear_scaling and regression.primitives == primitives
    assert repr(q.Regression(primitives, data, metric="mae", linear_scaling=False)) == \
        'Regression(metric="mae", linear_scaling=False)'
    constant = primitives.parse("0.5")
    assert regression.scaling(constant) == (3.75, 0.0)
    assert regression(constant) == pytest.approx(data.training.deviation(), rel=1e-15)
    infinite = primitives.parse("div(x, x)")  # 0/0 at x = 0
    assert regression(infinite) is None and regression.scaling(infinite) is None
    assert regression.predict(infinite, data.training) is None
    assert np.isnan(regression.values(infinite, data.training)[0])
    # intercept 0.5, slope 2: y = 0.5 + 2 x at four points.
    line = q.Regression(primitives, q.Dataset(q.Sample(np.arange(4.0), 0.5 + 2 * np.arange(4.0))))
    assert line.display(primitives.parse("x")) == "0.5 + 2 * (x)"
    assert q.Regression(primitives, data, linear_scaling=False).scaling(primitives.parse("x")) == (0.0, 1.0)
    wide = q.Sample(np.zeros((4, 3)), np.zeros(4))
    assert q.Regression(primitives, data).values(primitives.parse("x"), wide).tolist() == [0.0] * 4


def truth_table(kind, size):
    if kind == "multiplexer":
        inputs = size + 2 ** size
    else:
        inputs = size
    cases = 2 ** inputs
    targets = []
    for c in range(cases):
        bits = [(c >> j) & 1 for j in range(inputs)]
        if kind == "multiplexer":
            address = sum(bits[j] << j for j in range(size))
            targets.append(bits[size + address])
        else:
            targets.append(int(sum(bits) % 2 == 0))
    words = [0] * ((cases + 63) // 64)
    for c, t in enumerate(targets):
        words[c // 64] |= t << (c % 64)
    table = np.array([[(c >> j) & 1 for j in range(inputs)] for c in range(cases)], dtype=float)
    return inputs, cases, words, np.array(targets, dtype=bool), table


@pytest.mark.parametrize("kind,size", [("multiplexer", 1), ("multiplexer", 2), ("multiplexer", 3),
                                       ("even_parity", 3), ("even_parity", 7)])
def test_boolean_problems_against_their_truth_tables(kind, size):
    problem = q.BooleanProblem(kind, size)
    inputs, cases, words, targets, table = truth_table(kind, size)
    assert (problem.inputs, problem.cases, problem.targets()) == (inputs, cases, words)
    assert problem.address_bits == (size if kind == "multiplexer" else None)
    assert "Koza" in problem.reference
    trees = q.gp_ramped_half_and_half(description(problem.primitives(), depths=(1, 4)), 12, 2)
    for tree in trees:
        out = tree.evaluate(table)
        assert problem.errors(tree) == int(np.sum(out != targets)) == problem(tree)
        got = problem.outputs(tree)
        for c in range(cases):
            assert (got[c // 64] >> (c % 64)) & 1 == out[c]


def test_boolean_sizes():
    assert (q.BooleanProblem("even_parity", 20).cases, len(q.BooleanProblem("even_parity", 20).targets())) == (2 ** 20, 16384)
    assert len(MUX.targets()) == 1 and (MUX.inputs, MUX.cases, MUX.address_bits) == (6, 64, 2)


def test_with_size():
    w = q.WithSize(KOZA1)
    assert w.fitness is KOZA1 and repr(w) == "WithSize(Koza1())"
    tree = KOZA1.primitives().parse("add(x, mul(x, x))")
    assert w(tree) == (KOZA1(tree), 5.0)
    data = q.Dataset(q.Sample(np.linspace(0, 1, 4), np.arange(4.0)))
    div = q.regression_primitives(["div"], ["x"])
    assert q.WithSize(q.Regression(div, data))(div.parse("div(x, x)")) is None
    parity = q.BooleanProblem("even_parity", 3)
    t = parity.primitives().parse("and(d0, d1)")
    assert q.WithSize(parity)(t) == (float(parity.errors(t)), 3.0)


class MyRegression(q.RegressionProblem):
    def doubled(self, tree):
        return 2 * self(tree)


class MyBoolean(q.BooleanProblem):
    pass


def test_subclasses_keep_their_methods():
    mine = MyRegression("Koza-1")
    assert isinstance(mine, q.RegressionProblem) and mine.doubled(KOZA_TREE) == 2 * KOZA1(KOZA_TREE)
    mine.note = "kept"
    assert mine.note == "kept" and mine.name == "Koza-1" and q.WithSize(mine).fitness is mine
    b = MyBoolean("even_parity", 3)
    assert b.cases == 8 and b.errors(b.primitives().parse("d0")) == 4
    for cls in (q.Tree, q.Regression, q.WithSize, q.Sample):
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_subclasses_free_cleanly_under_the_debug_allocator():
    code = textwrap.dedent("""
        import gc, quorlane as q
        class R(q.RegressionProblem):
            pass
        class B(q.BooleanProblem):
            pass
        for i in range(200):
            r = R("Nguyen-9"); r.attribute = [i] * 10
            b = B("multiplexer", 1); b.me = b
            w = q.WithSize(r); r.w = w
            del r, b, w
        gc.collect()
        print("ok")
    """)
    env = dict(os.environ, PYTHONMALLOC="debug")
    out = subprocess.run([sys.executable, "-X", "dev", "-c", code], env=env, capture_output=True, text=True)
    assert out.returncode == 0 and out.stdout.strip() == "ok", out.stderr


def test_a_with_size_cycle_is_collected():
    mine = MyRegression("Koza-1")
    mine.wrapper = q.WithSize(mine)
    alive = weakref.ref(mine)
    del mine
    gc.collect()
    assert alive() is None


def test_another_thread_runs_during_scoring():
    problem = q.RegressionProblem("Koza-1")
    x = np.linspace(-1, 1, 400_000)
    data = q.Dataset(q.Sample(x, x ** 2))
    regression = q.Regression(problem.primitives(), data)
    tree = problem.primitives().parse("sin(" * 40 + "mul(x, x)" + ")" * 40)
    assert ticks_during(lambda: regression.evaluate(tree)) >= 2
    parity = q.BooleanProblem("even_parity", 20)
    big = q.gp_ramped_half_and_half(description(parity.primitives(), max_depth=9, max_size=2000, depths=(8, 8)), 1, 0)[0]
    assert ticks_during(lambda: [parity.errors(big) for _ in range(3)]) >= 2
