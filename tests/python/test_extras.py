import math

import numpy as np
import pytest

import _quorlane_bridge_probe as probe

NAN = math.nan
GENOMES = [[1.0, 2.0, 3.0], [0.5, -1.0, 2.0]]


def constraints(x):
    return np.array([x[0] - 1.0, x[1]])


def jacobian(x):
    return np.array([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]])


def never(*args):
    raise AssertionError("called")


def evaluate(fitness, gradient=None, combined=False, m=0, batch=False, buffers="gcj", genomes=GENOMES, kind="real"):
    outcomes, g, c, j, error = probe.evaluate_with(kind, genomes, fitness, gradient, combined, m, batch, buffers)
    return outcomes, g, c, j, error


def same(a, b):
    return a is b or (a is not None and b is not None and np.array_equal(np.array(a), np.array(b), equal_nan=True))


def violation(x):
    return float(np.maximum(constraints(np.array(x)), 0).sum())


GRADIENTS = [2.0, 4.0, 6.0, 1.0, -2.0, 4.0]
CONSTRAINT_VALUES = [0.0, 2.0, -0.5, -1.0]
JACOBIANS = [1.0, 0, 0, 0, 1.0, 0] * 2
CONSTRAINED = [("constrained", 6.0, violation(GENOMES[0])), ("constrained", 1.5, violation(GENOMES[1]))]
SCORED = [("score", 6.0, 0.0), ("score", 1.5, 0.0)]

# fitness, gradient callable, combined, m, buffers asked for, the outcomes and the
# buffers' contents afterwards (NaN where nothing was written)
GENOME_BY_GENOME = [
    ("constraints without gradients", lambda x: (float(x.sum()), constraints(x)), None, False, 2, "c",
     CONSTRAINED, None, CONSTRAINT_VALUES, None),
    ("everything returned with the value", lambda x: (float(x.sum()), 2 * x, constraints(x), jacobian(x)), None, True,
     2, "gcj", CONSTRAINED, GRADIENTS, CONSTRAINT_VALUES, JACOBIANS),
    # With constraints, the four-item return holds the gradient: the callable is not used.
    ("a gradient callable with constraints", lambda x: (float(x.sum()), 2 * x, constraints(x), jacobian(x)), never,
     False, 2, "gcj", CONSTRAINED, GRADIENTS, CONSTRAINT_VALUES, JACOBIANS),
    ("a gradient callable", lambda x: float(x.sum()), lambda x: 2 * x, False, 0, "g", SCORED, GRADIENTS, None, None),
    ("a gradient returned with the value", lambda x: (float(x.sum()), 2 * x), None, True, 0, "g", SCORED, GRADIENTS,
     None, None),
    # A source without gradients leaves the gradient buffer as it was.
    ("no gradient source", lambda x: float(x.sum()), None, False, 0, "g", SCORED, [NAN] * 6, None, None),
    # Without any buffer the plain reading applies: the gradient item isn't looked at.
    ("no buffers", lambda x: (float(x.sum()), "not a gradient"), None, True, 0, "", SCORED, None, None, None),
    ("no buffers, extra constraint values", lambda x: (float(x.sum()), np.append(constraints(x), 5.0)), None, False,
     2, "", [("constrained", 6.0, 7.0), ("constrained", 1.5, 5.0)], None, None, None),
    ("strided arrays", lambda x: (float(x.sum()), (2 * x)[::-1][::-1], constraints(x)[::-1][::-1],
                                  np.asfortranarray(jacobian(x))), None, True, 2, "gcj", CONSTRAINED, GRADIENTS,
     CONSTRAINT_VALUES, JACOBIANS),
]


@pytest.mark.parametrize("why, fitness, gradient, combined, m, buffers, outcomes, g, c, j", GENOME_BY_GENOME,
                         ids=[case[0] for case in GENOME_BY_GENOME])
def test_genome_by_genome(why, fitness, gradient, combined, m, buffers, outcomes, g, c, j):
    got, got_g, got_c, got_j, error = evaluate(fitness, gradient, combined, m, buffers=buffers)
    assert error is None
    assert got == outcomes
    assert same(got_g, g) and same(got_c, c) and same(got_j, j)


FOUR_GENES = [[1.0, 2.0, 3.0, 4.0]]

# fitness, gradient callable, combined, m, buffers, genomes, error
WRONG = [
    ("a gradient of n - 1 values", lambda x: float(x.sum()), lambda x: x[:-1], False, 0, "g", GENOMES,
     ValueError, "the gradient has 2 values, for 3 genes"),
    ("a gradient list", lambda x: float(x.sum()), lambda x: list(x), False, 0, "g", GENOMES, TypeError, None),
    ("three constraint values for two", lambda x: (float(x.sum()), np.array([1.0, 2.0, 3.0])), None, False, 2,
     "c", GENOMES, ValueError, "the fitness function returns 3 constraint values, for 2 constraints"),
    ("a Jacobian of the wrong shape", lambda x: (float(x.sum()), x, np.zeros(2), np.zeros((2, 3))), None, True, 2,
     "gcj", FOUR_GENES, ValueError, "the jacobian has shape (2, 3), for 2 constraints of 4 genes"),
    ("a gradient of the wrong length with constraints", lambda x: (float(x.sum()), x[:3], np.zeros(2),
                                                                   np.zeros((2, 4))), None, True, 2, "g",
     FOUR_GENES, ValueError, "the gradient has 3 values, for 4"),
    ("a pair for four items", lambda x: (float(x.sum()), x), None, True, 2, "g", GENOMES, TypeError,
     "with gradient=True and constraints, the fitness function returns a tuple (value, gradient, constraint values, "
     "jacobian), not tuple"),
    ("constraint values as a list", lambda x: (1.0, [0.5, -1.0]), None, False, 2, "c", GENOMES, TypeError, None),
    ("a number for a pair", lambda x: 1.0, None, True, 0, "g", GENOMES, TypeError,
     "with gradient=True, the fitness function returns a tuple (value, gradient), not float"),
]


@pytest.mark.parametrize("why, fitness, gradient, combined, m, buffers, genomes, error, message", WRONG,
                         ids=[case[0] for case in WRONG])
def test_wrong_returns_are_recorded_and_the_rest_is_skipped(why, fitness, gradient, combined, m, buffers, genomes,
                                                            error, message):
    calls = []

    def counted(x):
        calls.append(x.copy())
        return fitness(x)

    outcomes, _, _, _, raised = evaluate(counted, gradient, combined, m, buffers=buffers, genomes=genomes * 2)
    assert type(raised) is error
    if message is not None:
        assert str(raised) == message
    assert [o[0] for o in outcomes] == ["invalid"] * len(genomes) * 2
    assert len(calls) == 1, "a call after the recorded error"


def test_integer_genomes_reach_the_fitness_as_int64():
    seen = []

    def fitness(x):
        seen.append(x.dtype)
        return float(x.sum()), np.array([float(x[0])])

    outcomes, _, c, _, error = evaluate(fitness, m=1, buffers="c", genomes=[[1, 2], [-3, 4]], kind="integer")
    assert error is None and seen == [np.int64, np.int64]
    assert outcomes == [("constrained", 3.0, 1.0), ("constrained", 1.0, 0.0)]
    assert c == [1.0, -3.0]


def batch_scores(X):
    return X.sum(axis=1), None


# fitness, gradient callable, combined, the gradient buffer afterwards
BATCHES = [
    ("gradients returned with the scores", lambda X: (X.sum(axis=1), 2 * X), None, True, GRADIENTS),
    ("a gradient callable", batch_scores, lambda X: np.asfortranarray(2 * X), False, GRADIENTS),
    ("no gradient source", batch_scores, None, False, [NAN] * 6),
]


@pytest.mark.parametrize("why, fitness, gradient, combined, g", BATCHES, ids=[case[0] for case in BATCHES])
def test_a_batch_delivers_the_gradients_of_the_generation(why, fitness, gradient, combined, g):
    shapes = []

    def counted(X):
        shapes.append(X.shape)
        return fitness(X)

    outcomes, got_g, _, _, error = evaluate(counted, gradient, combined, batch=True, buffers="g")
    assert error is None and shapes == [(2, 3)]
    assert outcomes == SCORED and same(got_g, g)


def test_batch_gradients_of_the_wrong_shape():
    outcomes, _, _, _, error = evaluate(lambda X: (X.sum(axis=1), np.zeros((2, 4))), combined=True, batch=True,
                                        buffers="g")
    assert isinstance(error, ValueError)
    assert str(error) == "the gradients have shape (2, 4), for 2 genomes of 3 genes"
    assert [o[0] for o in outcomes] == ["invalid", "invalid"]


def test_a_constrained_batch_run_goes_genome_by_genome():
    shapes = []

    def fitness(x):
        shapes.append(x.shape)
        return float(x.sum()), constraints(x)

    outcomes, _, c, _, error = evaluate(fitness, m=2, batch=True, buffers="c")
    assert error is None and shapes == [(3,), (3,)]
    assert outcomes == CONSTRAINED and c == CONSTRAINT_VALUES


def test_an_empty_batch_calls_nothing():
    assert evaluate(never, combined=True, batch=True, buffers="g", genomes=[]) == ([], [], None, None, None)
