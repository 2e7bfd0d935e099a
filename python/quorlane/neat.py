"""NEAT's classes under the module name they carry (``quorlane.neat``).

The network class is ``NeatNetwork`` in the package and ``Network`` here, the name it
reports. Pickling a class by reference, as pickle and cloudpickle (Dask, joblib) do,
imports ``cls.__module__`` and looks ``cls.__name__`` up in it: these names must resolve
to the very classes of ``quorlane._quorlane``.
"""

from ._quorlane import ConnectionGene, FeedForward, NodeGene, Recurrent
from ._quorlane import NeatNetwork as Network

__all__ = ["Network", "NodeGene", "ConnectionGene", "FeedForward", "Recurrent"]
