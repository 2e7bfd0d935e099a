import subprocess
import sys

import _quorlane

# Rows of the registration table, in their order; only the ones this build provides
# appear in __all__, and they keep this relative order.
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


def test_version_constants_and_docstring():
    assert _quorlane.__version__ == "0.13.1"
    assert (_quorlane.SUCCESS_STEPS, _quorlane.DAMPING_STEPS, _quorlane.GENERALIZATION_THRESHOLD) == (
        100000, 1000, 200)
    assert all(type(v) is int for v in (_quorlane.SUCCESS_STEPS, _quorlane.DAMPING_STEPS))
    assert _quorlane.__doc__ == ""


def test_all_follows_the_table_order():
    names = _quorlane.__all__
    assert isinstance(names, list)
    assert set(names) <= set(TABLE)
    assert names == [n for n in TABLE if n in names]
    for required in ("SUCCESS_STEPS", "DAMPING_STEPS", "GENERALIZATION_THRESHOLD", "__version__"):
        assert required in names
    for name in names:
        assert hasattr(_quorlane, name)


def test_functions_carry_the_module_name_and_signature():
    for name in _quorlane.__all__:
        value = getattr(_quorlane, name)
        if callable(value) and not isinstance(value, type):
            assert value.__module__ == _quorlane.__name__
            assert value.__text_signature__ is not None or name == "problem_names"


def test_second_import_is_cached():
    import importlib

    again = importlib.import_module("_quorlane")
    assert again is _quorlane


def test_import_in_a_fresh_interpreter_has_the_same_names():
    code = "import _quorlane; print(','.join(_quorlane.__all__))"
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == ",".join(_quorlane.__all__)
