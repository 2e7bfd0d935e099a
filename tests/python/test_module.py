import importlib.util
import os
import subprocess
import sys

import pytest

import quorlane
from quorlane import _quorlane as extension

# Rows of the registration table, in their order.
TABLE = [
    "run", "Running", "Snapshot", "GaussianProcess", "das_dennis", "problem_info", "problem_optimum",
    "nk_tables", "evaluate", "constraints", "optimal_front", "problem_names", "design",
    "multi_problem_names", "indicator", "Network", "Policy", "NeatNetwork", "NodeGene",
    "ConnectionGene", "FeedForward", "Recurrent", "neat_network", "Task", "balance_evaluate",
    "SUCCESS_STEPS", "DAMPING_STEPS", "GENERALIZATION_THRESHOLD", "portable_math", "random_real",
    "PrimitiveSet", "Tree", "Node", "user_primitives", "gp_check", "gp_ramped_half_and_half",
    "gp_random_genome", "gp_validate", "gp_parse", "Sample", "Dataset", "Regression",
    "RegressionProblem", "BooleanProblem", "WithSize", "regression_primitives", "__version__",
]

# The rows whose providers are built so far: a provider that goes missing from the build
# fails here, and one that is added is added here.
REGISTERED = [
    "run", "Running", "Snapshot", "GaussianProcess", "das_dennis", "problem_info", "problem_optimum", "nk_tables", "evaluate", "constraints",
    "optimal_front", "problem_names", "design", "multi_problem_names", "indicator", "Network", "Policy",
    "NeatNetwork", "NodeGene", "ConnectionGene", "FeedForward", "Recurrent", "neat_network",
    "Task", "balance_evaluate",
    "SUCCESS_STEPS", "DAMPING_STEPS", "GENERALIZATION_THRESHOLD",
    "portable_math", "random_real",
    "PrimitiveSet", "Tree", "Node", "user_primitives", "gp_check", "gp_ramped_half_and_half", "gp_random_genome",
    "gp_validate", "gp_parse", "Sample", "Dataset", "Regression", "RegressionProblem", "BooleanProblem", "WithSize",
    "regression_primitives", "__version__",
]

def test_version_constants_and_docstring():
    assert quorlane.__version__ == "0.13.1"
    assert (quorlane.SUCCESS_STEPS, quorlane.DAMPING_STEPS, quorlane.GENERALIZATION_THRESHOLD) == (
        100000, 1000, 200)
    assert all(type(v) is int for v in (quorlane.SUCCESS_STEPS, quorlane.DAMPING_STEPS))
    assert extension.__doc__ == ""


def test_the_package_reexports_the_extension_beside_its_two_submodules():
    assert extension.__name__ == "quorlane._quorlane" and quorlane._quorlane is extension
    assert quorlane.__all__ == extension.__all__ and quorlane.__version__ == extension.__version__
    for name in extension.__all__:
        assert getattr(quorlane, name) is getattr(extension, name)
    public = {n for n in vars(quorlane) if not n.startswith("_")}
    # Beside them, the submodules where the NEAT classes and the tree node class are found.
    assert public == set(extension.__all__) - {"__version__"} | {"gp", "neat"}
    # One module object per process: no top-level copy of the extension is importable.
    assert importlib.util.find_spec("_quorlane") is None


def test_all_is_exactly_the_registered_rows_in_table_order():
    assert isinstance(extension.__all__, list)
    assert extension.__all__ == REGISTERED
    assert REGISTERED == [n for n in TABLE if n in REGISTERED]
    for name in REGISTERED:
        assert hasattr(quorlane, name)


def test_functions_carry_the_module_name_and_signature():
    for name in quorlane.__all__:
        value = getattr(quorlane, name)
        if callable(value) and not isinstance(value, type):
            assert value.__module__ == "quorlane._quorlane"
            assert value.__text_signature__ is not None or name == "problem_names"


def test_second_import_is_cached():
    import importlib

    again = importlib.import_module("quorlane")
    assert again is quorlane


def test_import_in_a_fresh_interpreter_has_the_same_names():
    code = "import quorlane; print(','.join(quorlane.__all__))"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == ",".join(quorlane.__all__)


RUN_SIGNATURE = ("(config, fitness, batch=False, parallel=False, on_generation=None, problem=None, control=None, "
                 "checkpoint=None, checkpoint_every=None, resume=None, gradient=None, combined_gradient=False, "
                 "constraints=0, on_stage=None, on_stage_finished=None)")

RUN_DOC = (
    "Runs the optimization that `config`, a JSON text, describes (docs/configuration.md), with `fitness`, called "
    "with a genome or, with `batch`, a generation of genomes; with `parallel`, from several threads at once "
    "(docs/fitness.md). "
    "With `problem`, the JSON description of a built-in problem (docs/problems.md), the library evaluates the "
    "problem itself and `fitness` and `batch` are not used. "
    "`on_generation` is called after every generation with the generation, the evaluations, the seconds and the "
    "best fitness (or the size of the front), and returning False stops the run. "
    "`control`, for a single-objective algorithm, is called once per generation after it (after the last one "
    "too, and not after a re-evaluation) with a `Running` handle to the algorithm and the same arguments as "
    "`on_generation`, to change the algorithm's settings or re-evaluate it. "
    "With `checkpoint` the run saves a checkpoint there every `checkpoint_every` generations and when it stops, "
    "and with `resume` it continues from the checkpoint there, saved with the same settings (docs/scaling.md). "
    "With `combined_gradient` and `constraints` m > 0, `fitness` returns (value, gradient, g, jacobian), the "
    "values of m inequality constraints g(x) <= 0 and their Jacobian after the gradient, as float64 NumPy "
    "arrays, for MMA. "
    "For a continuation, `on_stage` is called with the index of each stage as it starts (and of the current one "
    "when the run starts), and `on_stage_finished`, if any, with a dict of what each stage did and its last "
    "point. Returns the result as a dict. "
    "The user guide is docs/ in the source tree; docs/messages.md says what the library's class names in some "
    "messages (`De needs a Real genome`, `use ql.Neat`) mean in the configuration."
)


def test_run_has_its_signature_and_full_docstring():
    assert quorlane.run.__text_signature__ == RUN_SIGNATURE
    # Line breaks and paragraph breaks are the docstring's own layout.
    assert " ".join(quorlane.run.__doc__.split()) == RUN_DOC


# A run in the module as imported by `code`'s preamble; prints its Snapshot class's id.
RUN_CODE = """
import json
cfg = json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 3},
                  "algorithm": {"type": "de", "population_size": 8, "seed": 1},
                  "objectives": ["minimize"], "stop": {"generations": 2}})
problem = json.dumps({"type": "sphere", "dimensions": 3})
seen = []
result = m.run(cfg, None, problem=problem, on_generation=lambda *a: seen.append(a[-1]) or True)
assert type(seen[-1]) is m.Snapshot and result["generations"] == 2
assert seen[-1].violations().tolist() == [0.0] * 8
"""


def run_python(code):
    """Runs `code` in a new interpreter process: a crash there fails the test, not the session."""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert out.returncode == 0, out.stderr
    return out.stdout


def test_a_fresh_import_makes_new_classes_and_old_objects_keep_working():
    out = run_python("""
import gc, importlib, importlib.util, sys
import quorlane as m
""" + RUN_CODE + """
old, old_class = seen[-1], m.Snapshot
del sys.modules["quorlane._quorlane"]
m = importlib.import_module("quorlane._quorlane")
assert m.Snapshot is not old_class and m.Snapshot.__name__ == "Snapshot"
""" + RUN_CODE + """
assert type(seen[-1]) is not type(old)
spec = importlib.util.find_spec("quorlane._quorlane")
m = importlib.util.module_from_spec(spec)
spec.loader.exec_module(m)
assert m.Snapshot is not type(seen[-1])
""" + RUN_CODE + """
# The earlier modules are gone from every namespace; their objects keep their classes.
del spec
gc.collect()
assert old.genomes().shape == (8, 3) and old.values().shape == (8,)
assert type(old) is old_class and type(old).__module__ == "quorlane._quorlane"
print("done")
""")
    assert out.strip() == "done"


@pytest.mark.skipif(not any(importlib.util.find_spec(n) for n in ("_xxsubinterpreters", "_interpreters")),
                    reason="no sub-interpreters on this Python")
def test_a_sub_interpreter_imports_its_own_module():
    # Also a parallel run there: the pool's threads can't join a sub-interpreter, so
    # the run's own thread makes the calls, slow ones included.
    sub = "import quorlane as m\n" + RUN_CODE + """
import threading, time
threads = set()
def slow(x):
    threads.add(threading.get_ident())
    time.sleep(0.0005)
    return float(sum(v * v for v in x))
serial = m.run(cfg, slow)
parallel = m.run(cfg, slow, parallel=True)
assert parallel["best_genome"].tolist() == serial["best_genome"].tolist()
assert threads == {threading.get_ident()}
print(id(m.Snapshot), flush=True)
"""
    out = run_python(f"""
import warnings
import quorlane as m
try:
    import _xxsubinterpreters as interpreters
    run, make = interpreters.run_string, interpreters.create
except ImportError:
    import _interpreters as interpreters
    run, make = interpreters.exec, lambda: interpreters.create("legacy")
interpreter = make()
failure = run(interpreter, {sub!r})
assert not failure, failure
interpreters.destroy(interpreter)
""" + RUN_CODE + """
print(id(m.Snapshot))
""")
    sub_class, main_class = out.split()
    assert sub_class != main_class


def test_internal_failure_class_belongs_to_each_import():
    out = run_python("""
import importlib, sys
import _quorlane_probe as probe
first = probe.InternalFailure
del sys.modules["_quorlane_probe"]
probe = importlib.import_module("_quorlane_probe")
assert probe.InternalFailure is not first and issubclass(probe.InternalFailure, BaseException)
try:
    probe.fail("internal")
except probe.InternalFailure as e:
    assert str(e) == "a broken invariant, on purpose"
counter = probe.counter(3)
counter.bump()
assert type(counter) is probe.Counter and counter.value == 4
print("done")
""")
    assert out.strip() == "done"
