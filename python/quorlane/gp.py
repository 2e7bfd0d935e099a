"""The tree node class under the module name it carries (``quorlane.gp``), so that
pickling the class by reference, as pickle and cloudpickle (Dask, joblib) do, finds it."""

from ._quorlane import Node

__all__ = ["Node"]
