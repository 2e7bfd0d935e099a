"""The test functions on the Python side, for the peers that take a Python fitness.

Each function comes as a point form (one 1-D array) and, where a peer evaluates a
whole population at once, a population form (one row per point). They compute the same
formulas as the module's built-in problems of the same names.
"""

import hashlib

import numpy as np

TWO_PI = 2.0 * np.pi


def rastrigin_point(x):
    return float(10.0 * x.size + np.sum(x * x - 10.0 * np.cos(TWO_PI * x)))


def rastrigin_rows(x):
    return 10.0 * x.shape[1] + np.sum(x * x - 10.0 * np.cos(TWO_PI * x), axis=1)


def sphere_point(x):
    return float(np.dot(x, x))


def sphere_rows(x):
    return np.einsum("ij,ij->i", x, x)


def rosenbrock_point(x):
    head, tail = x[:-1], x[1:]
    return float(np.sum(100.0 * (tail - head * head) ** 2 + (head - 1.0) ** 2))


def rosenbrock_rows(x):
    head, tail = x[:, :-1], x[:, 1:]
    return np.sum(100.0 * (tail - head * head) ** 2 + (head - 1.0) ** 2, axis=1)


# The trivial fitness of the overhead case: a sum of squares, one point at a time and a
# whole generation at once (the batch form answers with (scores, no violations)).
def sum_of_squares(x):
    return float(np.dot(x, x))


def sum_of_squares_batch(x):
    return np.einsum("ij,ij->i", x, x), None


# OneMax on a generation of bit strings (one boolean row per genome).
def count_ones_batch(x):
    return np.count_nonzero(x, axis=1).astype(np.float64), None


# A fitness that spends its time with the interpreter lock released: hashing a large
# buffer (the hash functions release the lock for inputs of more than 2 KiB), then the
# sum of squares of the point.
_BUFFER = bytes(range(256)) * (4 * 4096)  # 4 MiB


def released_work(x):
    hashlib.sha256(_BUFFER).digest()
    return float(np.dot(x, x))


def zdt1_batch(x):
    """ZDT1 on a (N, n) array, as the batch fitness of a multi-objective run: (objectives, no violations)."""
    f1 = x[:, 0]
    g = 1.0 + 9.0 * np.sum(x[:, 1:], axis=1) / (x.shape[1] - 1)
    return np.column_stack((f1, g * (1.0 - np.sqrt(f1 / g)))), None
