import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The known-answer vectors and constants live beside the repository, not in it.
SHARED = ROOT.parent / "shared"


@pytest.fixture(scope="session")
def shared_dir():
    return SHARED


@pytest.fixture(scope="session")
def cli():
    """The small program of the C++ tests that evaluates the multi-objective problems and
    samples their fronts (tests/cpp/multi/problems/mo_eval_cli.cpp)."""
    path = pathlib.Path(os.environ.get("QUORLANE_MO_EVAL_CLI", ROOT / "build" / "dev" / "tests" / "cpp" / "mo_eval_cli"))
    if not path.exists():
        pytest.fail(f"{path} is missing: build the C++ tests first (make build)")
    return path
