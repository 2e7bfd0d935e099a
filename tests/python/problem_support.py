"""Calls shared by the tests of the built-in problems' module functions."""

import numpy as np

import quorlane


def call_problem(call, problem):
    """One of the module's problem functions on a problem description, with small fixed
    inputs: what a refusal test needs to reach the description's checks."""
    if call == "evaluate":
        return quorlane.evaluate(problem, np.zeros((2, 11)))
    if call == "constraints":
        return quorlane.constraints(problem, np.zeros(12))
    if call == "optimal_front":
        return quorlane.optimal_front(problem, 3)
    return quorlane.problem_optimum(problem)
