import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def vectors_dir():
    """The known-answer vectors of the math routines and the random stream."""
    return ROOT / "tests" / "data" / "vectors"


@pytest.fixture(scope="session")
def cli():
    """The small program of the C++ tests that evaluates the multi-objective problems and
    samples their fronts (tests/cpp/multi/problems/mo_eval_cli.cpp)."""
    path = pathlib.Path(os.environ.get("QUORLANE_MO_EVAL_CLI", ROOT / "build" / "dev" / "tests" / "cpp" / "mo_eval_cli"))
    if not path.exists():
        pytest.fail(f"{path} is missing: build the C++ tests first (make build)")
    return path
