"""L-BFGS-B against SciPy's implementation with the same memory, tolerances and
line-search limit: the same final point (within 1e-5) and the same active bounds. The
iterates may differ: the line-search constants are our own."""

import json

import numpy as np
import pytest

import quorlane
from run_support import rosenbrock, rosenbrock_gradient

optimize = pytest.importorskip("scipy.optimize")


def beale(x):
    a, b = x
    return (1.5 - a + a * b) ** 2 + (2.25 - a + a * b ** 2) ** 2 + (2.625 - a + a * b ** 3) ** 2


def beale_gradient(x):
    a, b = x
    t1, t2, t3 = 1.5 - a + a * b, 2.25 - a + a * b ** 2, 2.625 - a + a * b ** 3
    return np.array([2 * t1 * (b - 1) + 2 * t2 * (b ** 2 - 1) + 2 * t3 * (b ** 3 - 1),
                     2 * t1 * a + 2 * t2 * 2 * a * b + 2 * t3 * 3 * a * b ** 2])


CENTER = np.array([3.0, -3.0, 0.5, 1.0, -2.0])


def boxed_sphere(x):
    return float(np.sum((np.asarray(x) - CENTER) ** 2))


def boxed_sphere_gradient(x):
    return 2.0 * (np.asarray(x) - CENTER)


CASES = {
    "rosenbrock_2": (rosenbrock, rosenbrock_gradient, [[-5.0, 5.0]] * 2, [-1.2, 1.0]),
    "rosenbrock_10": (rosenbrock, rosenbrock_gradient, [[-5.0, 5.0]] * 10, [-1.2, 1.0] * 5),
    "beale": (beale, beale_gradient, [[-4.5, 4.5]] * 2, [1.0, 1.0]),
    "boxed_sphere": (boxed_sphere, boxed_sphere_gradient, [[-1.0, 2.0]] * 5, [0.0] * 5),
}


def active(x, bounds):
    return [i for i, (v, (lo, hi)) in enumerate(zip(x, bounds)) if v == lo or v == hi]


@pytest.mark.parametrize("name", CASES)
@pytest.mark.parametrize("memory", [10, 3])
def test_same_minimiser_as_scipy(name, memory):
    f, g, bounds, start = CASES[name]
    tolerances = {"gradient_tolerance": 1e-9, "function_tolerance": 1e-15}
    text = json.dumps({"genome": {"type": "real", "bounds": bounds},
                       "algorithm": {"type": "lbfgsb", "memory": memory, "max_line_search": 20,
                                     "initial_genome": start, **tolerances},
                       "objectives": ["minimize"], "stop": {"generations": 5000}})
    ours = quorlane.run(text, f, gradient=g)
    theirs = optimize.minimize(lambda x: (f(x), g(x)), np.array(start, dtype=float), jac=True, method="L-BFGS-B",
                               bounds=bounds, options={"maxcor": memory, "maxls": 20, "maxiter": 5000,
                                                       "gtol": tolerances["gradient_tolerance"],
                                                       "ftol": tolerances["function_tolerance"]})
    assert ours["stop_reason"] == "converged"
    assert np.max(np.abs(ours["best_genome"] - theirs.x)) <= 1e-5
    assert active(ours["best_genome"], bounds) == active(theirs.x, bounds)
    assert ours["best_fitness"] <= theirs.fun + 1e-10
