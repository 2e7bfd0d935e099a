"""The C++ non-dominated sort, hypervolume and hypervolume contributions against
moocore's pareto_rank, hypervolume and hv_contributions on seeded sets of 2 to 6
objectives.

The routines are not reachable from Python yet, so this test writes the sets and
moocore's answers to a file and runs the C++ test binary's MoocoreOracle test on it.
hv_contributions drops dominated points before it computes, so its sets are mutually
non-dominated; pareto_rank sees feasible points only.
"""

import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

import quorlane

moocore = pytest.importorskip("moocore")

TEST_BINARY = pathlib.Path(quorlane.__file__).resolve().parent.parent / "tests" / "cpp" / "quorlane_tests"


def sphere(rng, n, k):
    x = np.abs(rng.standard_normal((n, k))) + 1e-3
    return x / np.linalg.norm(x, axis=1, keepdims=True)


def cloud(rng, n, k, grid=0):
    return rng.integers(0, grid, (n, k)) / grid if grid else rng.random((n, k))


def non_dominated(points):
    unique = np.unique(points, axis=0)
    return unique[moocore.is_nondominated(unique)]


def write_case(out, kind, points, senses, reference=None, answer=()):
    n, k = points.shape
    out.append(f"{kind} {k} {n} {senses}")
    out.extend(" ".join(float(v).hex() for v in row) for row in points)
    if reference is not None:
        out.append(" ".join(float(v).hex() for v in reference))
    out.append(" ".join(str(int(v)) if kind == "rank" else float(v).hex() for v in np.atleast_1d(answer)))


def build_cases(rng):
    lines, counts = [], {"hv": 0, "contrib": 0, "rank": 0}
    # Contributions by slicing cost about n^(K-1): smaller sets for more objectives.
    contrib_sizes = {2: 150, 3: 100, 4: 60, 5: 30, 6: 18}
    for k in range(2, 7):
        for n, shape in [(1, "cloud"), (7, "grid"), (50, "cloud"), (200, "cloud"), (200, "grid"), (100, "sphere"),
                         (200, "sphere")]:
            points = sphere(rng, n, k) if shape == "sphere" else cloud(rng, n, k, 3 if shape == "grid" else 0)
            maximise = rng.random(k) < 0.3
            signs = np.where(maximise, -1.0, 1.0)
            points = points * signs
            reference = np.where(maximise, -1.0, 1.0) * rng.uniform(0.9, 1.2, k)
            senses = "".join("x" if m else "n" for m in maximise)
            volume = moocore.hypervolume(points, ref=reference, maximise=maximise)
            write_case(lines, "hv", points, senses, reference, volume)
            counts["hv"] += 1
        for shape in ("sphere", "cloud"):
            size = contrib_sizes[k]
            points = sphere(rng, size, k) if shape == "sphere" else non_dominated(cloud(rng, 30 * size, k))[:size]
            reference = np.full(k, 1.1)
            answer = moocore.hv_contributions(points, ref=reference)
            write_case(lines, "contrib", points, "n" * k, reference, answer)
            counts["contrib"] += 1
        for n, grid in [(60, 3), (300, 5), (300, 0)]:
            points = cloud(rng, n, k, grid)
            maximise = rng.random(k) < 0.5
            senses = "".join("x" if m else "n" for m in maximise)
            write_case(lines, "rank", points, senses, answer=moocore.pareto_rank(points, maximise=maximise))
            counts["rank"] += 1
    return lines, counts


def test_sort_hypervolume_and_contributions_agree_with_moocore(tmp_path):
    if not TEST_BINARY.exists():
        pytest.skip(f"{TEST_BINARY} is not built (configure with QUORLANE_TESTS=ON)")
    lines, counts = build_cases(np.random.default_rng(20261216))
    path = tmp_path / "moocore_cases.txt"
    path.write_text("\n".join(lines) + "\n")
    result = subprocess.run(
        [str(TEST_BINARY), "--gtest_filter=MoocoreOracle.*"],
        env={**os.environ, "QUORLANE_MOOCORE_CASES": str(path)},
        capture_output=True, text=True, timeout=600)
    assert result.returncode == 0, result.stdout[-4000:] + result.stderr[-2000:]
    assert "SKIPPED" not in result.stdout
    checked = re.search(r"checked (\d+) hv, (\d+) contrib, (\d+) rank cases", result.stdout)
    assert checked is not None, result.stdout
    assert tuple(map(int, checked.groups())) == (counts["hv"], counts["contrib"], counts["rank"])
