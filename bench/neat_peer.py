"""What the NEAT benchmarks share about their peer, neat-python: whether it is installed,
and its settings, which it reads only from a file."""

import contextlib
import os
import tempfile


def neat_python_available():
    try:
        import neat  # noqa: F401
    except ImportError:
        return False
    return True


@contextlib.contextmanager
def config_file(text):
    """The path of a temporary .ini file holding `text`, removed on leaving."""
    handle, path = tempfile.mkstemp(suffix=".ini", text=True)
    try:
        with os.fdopen(handle, "w") as f:
            f.write(text)
        yield path
    finally:
        os.unlink(path)
