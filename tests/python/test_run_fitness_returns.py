import collections

import numpy as np
import pytest

import quorlane
from run_support import config

RUN = config("cmaes", {"generations": 2})
Pair = collections.namedtuple("Pair", "score violation")
NAN = float("nan")


# (what the fitness returns, run arguments, best fitness, its violation)
ACCEPTED = [
    (lambda x: 3, {}, 3.0, 0.0),
    (lambda x: True, {}, 1.0, 0.0),
    (lambda x: np.float32(2.5), {}, 2.5, 0.0),
    (lambda x: (2.0, 0.5), {}, 2.0, 0.5),
    (lambda x: Pair(2.0, 0.5), {}, 2.0, 0.5),
    (lambda x: (-0.0, -0.0), {}, 0.0, 0.0),
    (lambda x: None, {}, None, NAN),
    (lambda x: NAN, {}, None, NAN),
    # with constraints: the violation is the sum of the positive constraint values
    (lambda x: (1.0, np.array([0.5, -1.0])), {"constraints": 2}, 1.0, 0.5),
    (lambda x: (1.0, np.array([-1.0, -2.0])), {"constraints": 2}, 1.0, 0.0),
    (lambda x: (1.0, np.array([0.5, 2.0, 1.0])[::2]), {"constraints": 2}, 1.0, 1.5),
    # with the gradient returned alongside, only the value is read here
    (lambda x: (2.0, None), {"combined_gradient": True}, 2.0, 0.0),
    (lambda x: ((2.0, 0.25), x), {"combined_gradient": True}, 2.0, 0.25),
    (lambda x: (2.0, x, np.array([1.0, -3.0]), None), {"combined_gradient": True, "constraints": 2}, 2.0, 1.0),
]


@pytest.mark.parametrize("returns, kwargs, best, violation", ACCEPTED)
def test_accepted_returns(returns, kwargs, best, violation):
    result = quorlane.run(RUN, returns, **kwargs)
    assert result["best_fitness"] == best and str(result["best_fitness"]) == str(best)
    assert np.isnan(result["violation"]) if np.isnan(violation) else result["violation"] == violation


# (what the fitness returns, run arguments, exception, message, the type of its cause)
REFUSED = [
    (lambda x: "3.0", {}, TypeError, "a fitness function returns a number, None (an invalid solution) or a tuple "
     "(score, constraint violation), not str", TypeError),
    (lambda x: [1.0], {}, TypeError, "a fitness function returns a number, None (an invalid solution) or a tuple "
     "(score, constraint violation), not list", TypeError),
    (lambda x: (1.0,), {}, TypeError,
     "a fitness function's tuple is (score, constraint violation), two numbers, not a tuple of length 1", None),
    (lambda x: ("a", 1), {}, TypeError,
     "a fitness function's tuple is (score, constraint violation), two numbers, not (str, int)", TypeError),
    (lambda x: (None, 0), {}, TypeError,
     "a fitness function's tuple is (score, constraint violation), two numbers, not (NoneType, int)", TypeError),
    (lambda x: (1.0, -0.5), {}, ValueError, "invalid fitness: a constraint violation can't be negative, got -0.5",
     None),
    (lambda x: 1.0, {"constraints": 2}, TypeError,
     "with constraints, the fitness function returns a tuple (value, constraint values), not float", None),
    (lambda x: (1.0, [0.5, -1.0]), {"constraints": 2}, TypeError,
     "'list' object is not an instance of 'ndarray[float64, ndim=1]'", None),
    (lambda x: 2.0, {"combined_gradient": True}, TypeError,
     "with gradient=True, the fitness function returns a tuple (value, gradient), not float", None),
    (lambda x: (2.0, x), {"combined_gradient": True, "constraints": 1}, TypeError,
     "with gradient=True and constraints, the fitness function returns a tuple (value, gradient, constraint values, "
     "jacobian), not tuple", None),
]


@pytest.mark.parametrize("returns, kwargs, error, message, cause", REFUSED)
def test_refused_returns(returns, kwargs, error, message, cause):
    calls = []

    def fitness(x):
        calls.append(1)
        return returns(x)

    with pytest.raises(error) as caught:
        quorlane.run(RUN, fitness, **kwargs)
    assert type(caught.value) is error and str(caught.value) == message
    assert type(caught.value.__cause__) is (cause or type(None))
    # A return the bridge refuses stops the calls at once.
    if error is TypeError:
        assert len(calls) == 1


def test_the_genome_is_a_copy():
    seen = []

    def fitness(x):
        assert x.dtype == np.float64 and x.flags.writeable and x.flags.c_contiguous
        seen.append(x.copy())
        value = float(np.sum(x * x))
        x[:] = 1e300  # changes nothing in the run
        return value

    result = quorlane.run(RUN, fitness)
    assert any(np.array_equal(s, result["best_genome"]) for s in seen)
    assert result["best_fitness"] == float(np.sum(result["best_genome"] ** 2))
