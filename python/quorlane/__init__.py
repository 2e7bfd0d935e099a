"""Evolutionary computation and numerical optimisation, reproducible bit for bit.

Everything lives in the compiled extension ``quorlane._quorlane``; this package
re-exports its public names (its ``__all__``, ``__version__`` among them), so that
objects pickled by reference, which name ``quorlane._quorlane``, load in any process.
The submodules ``quorlane.neat`` and ``quorlane.gp`` hold the classes that report those
modules as their own; they are imported here because cloudpickle pickles a class by
reference only when its module is already loaded.
"""

from ._quorlane import *  # noqa: F401,F403
from ._quorlane import __all__, __version__  # noqa: F401
from . import gp, neat  # noqa: F401,E402
