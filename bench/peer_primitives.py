"""The protected operators the peers' trees use point by point, the same in every bench
that builds a DEAP primitive set: division by zero gives 1, the log of 0 gives 0, and exp
beyond the largest double gives inf instead of raising."""

import math


def pdiv(a, b):
    return a / b if b != 0 else 1.0


def plog(a):
    return math.log(abs(a)) if a != 0 else 0.0


def pexp(a):
    return math.exp(a) if a < 709.0 else math.inf
