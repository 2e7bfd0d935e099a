"""Evolutionary computation and numerical optimisation, reproducible bit for bit.

Everything lives in the compiled extension ``quorlane._quorlane``; this package only
re-exports its public names (its ``__all__``, ``__version__`` among them), so that
objects pickled by reference, which name ``quorlane._quorlane``, load in any process.
"""

from ._quorlane import *  # noqa: F401,F403
from ._quorlane import __all__, __version__  # noqa: F401
