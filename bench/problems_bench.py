"""Classic functions: the library's per-point evaluations against NumPy's batches.

Draws 10,000 points of 30 genes for Rastrigin, Rosenbrock and Ackley, times the same
formulas vectorised in NumPy over the whole batch, runs the C++ program
bench_problems_bench on the same points (one point at a time through the Problem
interface), checks that both computed the same values and prints evaluations per second
and their ratio.

    make bench-build
    .venv/bin/python bench/problems_bench.py [path/to/bench_problems_bench]
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

GENES = 30
POINTS = 10_000
DEFAULT_PROGRAM = os.path.join(os.path.dirname(__file__), "..", "build", "bench", "bench", "bench_problems_bench")


def rastrigin(x):
    return 10.0 * x.shape[1] + np.sum(x * x - 10.0 * np.cos(2.0 * np.pi * x), axis=1)


def rosenbrock(x):
    head, tail = x[:, :-1], x[:, 1:]
    return np.sum(100.0 * (tail - head * head) ** 2 + (head - 1.0) ** 2, axis=1)


def ackley(x):
    n = x.shape[1]
    return (
        -20.0 * np.exp(-0.2 * np.sqrt(np.sum(x * x, axis=1) / n))
        - np.exp(np.sum(np.cos(2.0 * np.pi * x), axis=1) / n)
        + 20.0
        + np.e
    )


FUNCTIONS = [("Rastrigin", rastrigin, 5.12), ("Rosenbrock", rosenbrock, 30.0), ("Ackley", ackley, 32.0)]


def numpy_rate(function, x):
    """Evaluations per second of the best of repeated whole-batch calls (0.5 s at least)."""
    best, spent = float("inf"), 0.0
    while spent < 0.5:
        start = time.perf_counter()
        function(x)
        seconds = time.perf_counter() - start
        spent += seconds
        best = min(best, seconds)
    return x.shape[0] / best


def library_rate(program, name, x):
    with tempfile.NamedTemporaryFile(suffix=".f64", delete=False) as handle:
        handle.write(np.ascontiguousarray(x, dtype=np.float64).tobytes())
        path = handle.name
    try:
        out = subprocess.run([program, path, str(x.shape[1])], check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(path)
    for line in out.splitlines():
        fields = line.split()
        if fields[0] == name:
            return float(fields[1]), float(fields[2])
    raise RuntimeError(f"{program} printed no line for {name}")


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_PROGRAM
    if not os.path.exists(program):
        sys.exit(f"{program} not found: build it with `make bench-build`")
    rng = np.random.default_rng(20240611)
    print(f"{POINTS} points of {GENES} genes, numpy {np.__version__}, one thread")
    print(f"{'function':<12}{'library evals/s':>18}{'numpy evals/s':>16}{'ratio':>8}")
    for name, function, limit in FUNCTIONS:
        x = rng.uniform(-limit, limit, size=(POINTS, GENES))
        reference = numpy_rate(function, x)
        rate, checksum = library_rate(program, name, x)
        expected = float(np.sum(function(x)))
        if abs(checksum - expected) > 1e-9 * abs(expected):
            sys.exit(f"{name}: the library's values sum to {checksum!r}, NumPy's to {expected!r}")
        print(f"{name:<12}{rate:>18.4g}{reference:>16.4g}{rate / reference:>8.2f}")


if __name__ == "__main__":
    main()
