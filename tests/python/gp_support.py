"""Shared pieces of the GP tests: sets, descriptions, and the package name the classes
are pickled under."""

import json
import sys
import types

import _quorlane

ALL_FUNCTIONS = ["add", "sub", "mul", "div", "aq", "neg", "inv", "square", "cube", "sin", "cos", "exp", "log",
                 "sqrt", "tanh", "abs", "pdiv", "plog", "psqrt"]
UNIFORM = '{"type": "uniform", "low": -2.0, "high": 2.0}'


def description(primitives, max_depth=8, max_size=256, init="ramped_half_and_half", depths=(1, 4)):
    return json.dumps({"type": "gp", "primitives": json.loads(primitives._json()), "max_depth": max_depth,
                       "max_size": max_size, "init": {"type": init, "depths": list(depths)}})


def user_set():
    """f(a, b) and g(a) over one type, with terminals x and y."""
    return _quorlane.user_primitives(["num"], [("f", [0, 0], 0), ("g", [0], 0), ("x", [], 0), ("y", [], 0)], [], 0)


def alias_package(monkeypatch):
    """The classes name their module quorlane._quorlane: pickling finds them there."""
    package = types.ModuleType("quorlane")
    package.__path__ = []
    package._quorlane = _quorlane
    monkeypatch.setitem(sys.modules, "quorlane", package)
    monkeypatch.setitem(sys.modules, "quorlane._quorlane", _quorlane)
