"""L-BFGS-B through `run`: each gradient source, the parallel path, the sense of the
objective, restarts, determinism and the refusals."""

import json
import subprocess
import sys

import numpy as np
import pytest

import quorlane
from run_support import rosenbrock, rosenbrock_gradient

BOX2 = [[-5.0, 5.0], [-5.0, 5.0]]
KEYS_COMPARED = ["best_genome", "best_fitness", "violation", "generations", "evaluations", "stop_reason"]


def config(algorithm=None, stop=None, bounds=BOX2, objectives=("minimize",)):
    algorithm = {"type": "lbfgsb", **(algorithm or {})}
    return json.dumps({"genome": {"type": "real", "bounds": bounds}, "algorithm": algorithm,
                       "objectives": list(objectives), "stop": stop or {"generations": 1000}})


def same(a, b):
    for key in KEYS_COMPARED:
        if key == "best_genome":
            assert np.array_equal(a[key], b[key])
        else:
            assert a[key] == b[key], key


START = {"initial_genome": [-1.2, 1.0], "seed": 3}


@pytest.mark.parametrize("source, per_generation", [
    ("gradient", 1), ("combined", 1), ("problem", 1), ("forward", 3), ("central", 5), ("auto", 3),
])
def test_each_gradient_source(source, per_generation):
    calls = []

    def counted(x):
        calls.append(np.array(x))
        return rosenbrock(x)

    settings = dict(START)
    kwargs = {}
    fitness = counted
    if source == "gradient":
        kwargs["gradient"] = rosenbrock_gradient
    elif source == "combined":
        fitness = lambda x: (counted(x), rosenbrock_gradient(x))  # noqa: E731
        kwargs["combined_gradient"] = True
    elif source == "problem":
        fitness = None
        kwargs["problem"] = json.dumps({"type": "rosenbrock", "dimensions": 2})
    elif source in ("forward", "central"):
        settings["gradients"] = source
    # A fixed number of generations shows the points asked per generation.
    short = quorlane.run(config(settings, {"generations": 6}), fitness, **kwargs)
    assert short["stop_reason"] == "generations"
    assert short["evaluations"] == per_generation * (short["generations"] + 1)
    if source != "problem":
        assert len(calls) == short["evaluations"]
    result = quorlane.run(config(settings), fitness, **kwargs)
    assert result["stop_reason"] == "converged"
    assert np.allclose(result["best_genome"], [1.0, 1.0], atol=1e-3)
    assert result["best_fitness"] == rosenbrock(result["best_genome"])


def test_supplied_gradient_runs_are_equal_whatever_the_route():
    by_callable = quorlane.run(config(START), rosenbrock, gradient=rosenbrock_gradient)
    combined = quorlane.run(config(START), lambda x: (rosenbrock(x), rosenbrock_gradient(x)), combined_gradient=True)
    batch = quorlane.run(config(START), lambda X: (np.array([rosenbrock(x) for x in X]), None), batch=True,
                          gradient=lambda X: np.array([rosenbrock_gradient(x) for x in X]))
    same(by_callable, combined)
    same(by_callable, batch)


@pytest.mark.parametrize("gradients", ["auto", "central"])
def test_parallel_equals_serial_on_a_built_in_problem(gradients):
    problem = json.dumps({"type": "rosenbrock", "dimensions": 6})
    text = config({"gradients": gradients, "seed": 8}, bounds=[[-2.0, 2.0]] * 6)
    serial = quorlane.run(text, None, problem=problem)
    parallel = quorlane.run(text, None, problem=problem, parallel=True)
    same(serial, parallel)
    assert serial["stop_reason"] == "converged"


@pytest.mark.parametrize("gradients", ["supplied", "forward"])
def test_maximising_mirrors_minimising(gradients):
    kwargs_min = {"gradient": rosenbrock_gradient} if gradients == "supplied" else {}
    kwargs_max = {"gradient": lambda x: -rosenbrock_gradient(x)} if gradients == "supplied" else {}
    settings = {**START, "gradients": gradients}
    low = quorlane.run(config(settings), rosenbrock, **kwargs_min)
    high = quorlane.run(config(settings, objectives=["maximize"]), lambda x: -rosenbrock(x), **kwargs_max)
    assert np.array_equal(low["best_genome"], high["best_genome"])
    assert low["best_fitness"] == -high["best_fitness"]
    assert (low["generations"], low["evaluations"], low["stop_reason"]) == \
           (high["generations"], high["evaluations"], high["stop_reason"])


def test_restarts_end_at_the_third_stop_and_keep_the_best():
    seen = {}

    def recorder(key):
        def fitness(x):
            seen.setdefault(key, []).append(rosenbrock(x))
            return seen[key][-1]
        return fitness

    settings = {"seed": 21, "gradient_tolerance": 1e-3}
    once = quorlane.run(config(settings), recorder("once"), gradient=rosenbrock_gradient)
    thrice = quorlane.run(config({**settings, "restarts": 2}), recorder("thrice"), gradient=rosenbrock_gradient)
    assert once["stop_reason"] == thrice["stop_reason"] == "converged"
    # The first search is the same; two more follow from random points.
    assert seen["thrice"][:len(seen["once"])] == seen["once"]
    assert thrice["evaluations"] == len(seen["thrice"]) > once["evaluations"] + 2
    assert thrice["best_fitness"] == min(seen["thrice"])


def test_same_seed_same_result():
    text = config({"seed": 99, "gradients": "forward"}, bounds=[[-3.0, 3.0]] * 4)
    first = quorlane.run(text, rosenbrock)
    second = quorlane.run(text, rosenbrock)
    same(first, second)
    # Without an initial genome the seed picks the start point.
    other = quorlane.run(config({"seed": 100, "gradients": "forward"}, bounds=[[-3.0, 3.0]] * 4), rosenbrock)
    assert other["evaluations"] != first["evaluations"] or not np.array_equal(other["best_genome"], first["best_genome"])


def test_a_start_that_is_never_finite_stalls():
    result = quorlane.run(config({"initial_genome": [0.0, 0.0]}), lambda x: float("nan"),
                           gradient=rosenbrock_gradient)
    assert result["stop_reason"] == "stalled"
    assert result["evaluations"] == 1 and result["best_fitness"] is None


def test_a_fixed_gene_keeps_its_value():
    result = quorlane.run(config({"seed": 2}, bounds=[[-5.0, 5.0], [0.25, 0.25], [-5.0, 5.0]]),
                           lambda x: (x[0] - 1) ** 2 + (x[2] + 2) ** 2 + x[1])
    assert result["best_genome"][1] == 0.25
    assert np.allclose(result["best_genome"][[0, 2]], [1.0, -2.0], atol=1e-4)


SUPPLIED_NO_GRADIENT = ("invalid setting `gradients`: `Gradients::Supplied`, but the fitness function provides no "
                        "gradient: supply it (`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), "
                        "or use `Gradients::Auto` or finite differences")


@pytest.mark.parametrize("algorithm, kwargs, message", [
    ({"memory": 0}, {}, "invalid setting `control.memory`: must be at least 1 correction pair, got 0"),
    ({"memory": 2 ** 40}, {}, "invalid setting `control.memory`: 1099511627776 correction pairs of 2 genes don't "
                              "fit in memory"),
    ({"gradients": "forward", "difference_step": 0.0}, {},
     "invalid setting `gradients`: a finite-difference step must be finite and above 0, got 0"),
    ({"gradient_tolerance": -1.0}, {}, "invalid setting `gradient_tolerance`: must be finite and at least 0, got -1"),
    ({"function_tolerance": -2.0}, {}, "invalid setting `function_tolerance`: must be finite and at least 0, got -2"),
    ({"max_line_search": 0}, {}, "invalid setting `max_line_search`: must be at least 1 trial, got 0"),
    ({"restarts": 0}, {}, "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)"),
    ({"initial_genome": [0.0]}, {}, "invalid setting `initial_genome`: expected 2 genes, got 1"),
    ({"difference_step": 0.01}, {}, "difference_step needs gradients=\"forward\" or \"central\""),
    ({"gradients": "auto", "difference_step": 0.01}, {},
     "difference_step needs gradients=\"forward\" or \"central\""),
    ({}, {"objectives": ["minimize", "minimize"]},
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several"),
    ({}, {"bounds": [[1.0, 1.0]]}, "invalid setting `Real.bounds`: L-BFGS-B needs a gene with more than one value"),
    ({}, {"genome": {"type": "binary", "length": 3}}, "Lbfgsb needs a Real genome"),
    ({"gradients": "supplied"}, {}, SUPPLIED_NO_GRADIENT),
])
def test_refusals(algorithm, kwargs, message):
    if "genome" in kwargs:
        text = json.dumps({"genome": kwargs["genome"], "algorithm": {"type": "lbfgsb", **algorithm},
                           "objectives": ["minimize"], "stop": {"generations": 5}})
    else:
        text = config(algorithm, {"generations": 5}, **kwargs)
    with pytest.raises(ValueError) as caught:
        quorlane.run(text, lambda x: 0.0)
    assert str(caught.value) == message


def test_a_model_too_large_for_the_machine_raises_memory_error():
    # 2^28 pairs: the pair matrices alone would take 2^59 bytes.
    with pytest.raises(MemoryError):
        quorlane.run(config({"memory": 2 ** 28}, {"generations": 3}), lambda x: 0.0)


def test_a_model_too_large_for_the_machine_is_refused_before_its_pair_lists_are_filled():
    # 2^28 pairs of two genes are 8.6 GB of pair lists: the refusal must come before
    # they are allocated, or a loaded machine kills the process instead.
    script = (
        "import quorlane\n"
        f"text = {config({'memory': 2 ** 28}, {'generations': 3})!r}\n"
        "try:\n"
        "    quorlane.run(text, lambda x: 0.0)\n"
        "except MemoryError:\n"
        # The peak of this process's own memory: ru_maxrss would carry the parent's over
        # a vfork and exec.
        "    status = open('/proc/self/status').read().split('VmHWM:')[1]\n"
        "    print(status.split()[0])\n"
    )
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120, check=True)
    peak_kib = int(done.stdout)
    assert peak_kib < 1024 * 1024, f"peak resident size {peak_kib} KiB"
