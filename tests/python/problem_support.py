"""Calls shared by the tests of the built-in problems' module functions."""

import numpy as np

import _quorlane


def call_problem(call, problem):
    """One of the module's problem functions on a problem description, with small fixed
    inputs: what a refusal test needs to reach the description's checks."""
    if call == "evaluate":
        return _quorlane.evaluate(problem, np.zeros((2, 11)))
    if call == "constraints":
        return _quorlane.constraints(problem, np.zeros(12))
    if call == "optimal_front":
        return _quorlane.optimal_front(problem, 3)
    return _quorlane.problem_optimum(problem)
