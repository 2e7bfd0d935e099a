"""Shared pieces of the GP tests: sets and descriptions."""

import json

import quorlane

ALL_FUNCTIONS = ["add", "sub", "mul", "div", "aq", "neg", "inv", "square", "cube", "sin", "cos", "exp", "log",
                 "sqrt", "tanh", "abs", "pdiv", "plog", "psqrt"]
UNIFORM = '{"type": "uniform", "low": -2.0, "high": 2.0}'


def description(primitives, max_depth=8, max_size=256, init="ramped_half_and_half", depths=(1, 4)):
    return json.dumps({"type": "gp", "primitives": json.loads(primitives._json()), "max_depth": max_depth,
                       "max_size": max_size, "init": {"type": init, "depths": list(depths)}})


def user_set():
    """f(a, b) and g(a) over one type, with terminals x and y."""
    return quorlane.user_primitives(["num"], [("f", [0, 0], 0), ("g", [0], 0), ("x", [], 0), ("y", [], 0)], [], 0)

