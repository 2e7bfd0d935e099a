import pathlib

import pytest

# The known-answer vectors and constants live beside the repository, not in it.
SHARED = pathlib.Path(__file__).resolve().parents[2].parent / "shared"


@pytest.fixture(scope="session")
def shared_dir():
    return SHARED
