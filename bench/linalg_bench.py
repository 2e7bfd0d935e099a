"""Cholesky and symmetric eigen decomposition: ours against NumPy's (LAPACK) on the same
matrices in the same run.

    make bench-build && .venv/bin/python bench/linalg_bench.py [--threads T] [SIZES...]

Writes the matrices to a temporary file, runs build/bench/bench/bench_linalg_bench on
it (which times linalg::cholesky and linalg::symmetric_eigen in-process), times
numpy.linalg.cholesky and numpy.linalg.eigh on the same matrices, and prints the times
and the ratios ours / NumPy (below 1: ours is faster). NumPy's times include its call
overhead, which is what a caller of NumPy pays.

--threads T runs both sides on T threads (our pool's limit, and NumPy's BLAS through
OPENBLAS_NUM_THREADS, OMP_NUM_THREADS and MKL_NUM_THREADS); --threads 1 compares the
single-threaded routines, which is also the fair comparison on a busy machine, where a
multi-threaded BLAS loses much of its speed.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PROGRAM = ROOT / "build" / "bench" / "bench" / "bench_linalg_bench"


np = None  # imported in main, after the BLAS thread count is set


def spd(n, rng):
    b = rng.standard_normal((n, n))
    return b @ b.T + n * np.eye(n)


def per_call(call):
    """Seconds per call: repetitions of about a tenth of a second, best of five."""
    start = time.perf_counter()
    call()
    once = time.perf_counter() - start
    reps = 1 if once > 0.1 else min(100000, int(0.1 / (once + 1e-9)) + 1)
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(reps):
            call()
        best = min(best, (time.perf_counter() - start) / reps)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sizes", nargs="*", type=int, default=[10, 100, 500, 1000])
    parser.add_argument("--threads", type=int, help="limit our worker pool to this many threads")
    parser.add_argument("--program", default=str(PROGRAM))
    args = parser.parse_args()
    if args.threads:
        # Read by the BLAS when NumPy is first imported, just below.
        for name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
            os.environ[name] = str(args.threads)
    global np
    import numpy as np

    if not Path(args.program).exists():
        sys.exit(f"{args.program} is missing: run `make bench-build` first")

    rng = np.random.default_rng(20240611)
    matrices = [spd(n, rng) for n in args.sizes]
    with tempfile.NamedTemporaryFile(suffix=".bin", delete=False) as f:
        for m in matrices:
            f.write(struct.pack("<Q", m.shape[0]))
            f.write(np.ascontiguousarray(m, dtype="<f8").tobytes())
        path = f.name
    try:
        command = [args.program, path] + ([str(args.threads)] if args.threads else [])
        ours = {}
        for line in subprocess.run(command, check=True, capture_output=True, text=True).stdout.splitlines():
            fields = line.split()
            ours[int(fields[1])] = (float(fields[3]), float(fields[5]))
    finally:
        os.unlink(path)

    print(f"numpy {np.__version__}, {os.cpu_count()} logical processors, load average "
          f"{os.getloadavg()[0]:.1f}, " + (f"{args.threads} threads on both sides" if args.threads else "all threads"))
    print(f"{'n':>6} {'cholesky ours':>14} {'numpy':>12} {'ratio':>7}   {'eigen ours':>12} {'numpy':>12} {'ratio':>7}")
    for m in matrices:
        n = m.shape[0]
        chol = per_call(lambda: np.linalg.cholesky(m))
        eig = per_call(lambda: np.linalg.eigh(m))
        oc, oe = ours[n]
        print(f"{n:>6} {oc * 1e3:>11.4f} ms {chol * 1e3:>9.4f} ms {oc / chol:>7.2f}"
              f"   {oe * 1e3:>9.3f} ms {eig * 1e3:>9.3f} ms {oe / eig:>7.2f}")


if __name__ == "__main__":
    main()
