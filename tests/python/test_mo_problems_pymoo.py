"""The multi-objective test problems against pymoo's, on seeded random genomes.

The problems reach Python only through the run module later, so the comparison goes
through a small program built with the C++ tests (tests/cpp/multi/problems/mo_eval_cli.cpp),
which prints each genome's objectives, violation and constraint values with %.17g.
pymoo is a test-only oracle; several of its constraint functions are scaled versions
of ours, so constraints are compared in sign only.
"""

import subprocess
import zlib

import numpy as np
import pytest

pymoo_problems = pytest.importorskip("pymoo.problems")
from pymoo.util.ref_dirs import get_reference_directions  # noqa: E402



def run_cli(cli, args, stdin=""):
    done = subprocess.run([str(cli), *map(str, args)], input=stdin, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def evaluate(cli, name, objectives, variables, genomes, extra=None):
    args = ["evaluate", name, objectives, variables] + ([extra] if extra is not None else [])
    text = "\n".join(" ".join(map(repr, row)) for row in np.asarray(genomes).tolist()) + "\n"
    rows = [list(map(float, line.split())) for line in run_cli(cli, args, text).splitlines()]
    assert len(rows) == len(genomes)
    return np.array(rows)


def front(cli, name, objectives, variables, count):
    out = run_cli(cli, ["front", name, objectives, variables, count])
    return np.array([list(map(float, line.split())) for line in out.splitlines()])


def random_genomes(problem, count, seed):
    rng = np.random.default_rng(seed)
    return problem.xl + (problem.xu - problem.xl) * rng.random((count, problem.n_var))


# (our name, objectives, variables, extra, pymoo name, pymoo arguments)
CASES = [
    ("zdt1", 2, 30, None, "zdt1", {"n_var": 30}),
    ("zdt2", 2, 30, None, "zdt2", {"n_var": 30}),
    ("zdt3", 2, 30, None, "zdt3", {"n_var": 30}),
    ("zdt4", 2, 10, None, "zdt4", {"n_var": 10}),
    ("zdt6", 2, 10, None, "zdt6", {"n_var": 10}),
] + [
    (f"dtlz{k}", m, m + (4 if k == 1 else 19 if k == 7 else 9), None, f"dtlz{k}",
     {"n_var": m + (4 if k == 1 else 19 if k == 7 else 9), "n_obj": m})
    for k in range(1, 8) for m in (2, 3, 5)
] + [
    ("convex_dtlz2", 3, 12, None, "convex_dtlz2", {"n_var": 12, "n_obj": 3}),
    ("convex_dtlz2", 5, 14, None, "convex_dtlz2", {"n_var": 14, "n_obj": 5}),
    ("scaled_dtlz1", 3, 7, 10, "sdtlz1", {"n_var": 7, "n_obj": 3, "scale_factor": 10}),
    ("scaled_dtlz1", 5, 9, 3, "sdtlz1", {"n_var": 9, "n_obj": 5, "scale_factor": 3}),
    ("inverted_dtlz1", 3, 7, None, "dtlz1^-1", {"n_var": 7, "n_obj": 3}),
    ("inverted_dtlz1", 4, 8, None, "dtlz1^-1", {"n_var": 8, "n_obj": 4}),
    ("bnh", 2, 2, None, "bnh", {}),
    ("srn", 2, 2, None, "srn", {}),
    ("tnk", 2, 2, None, "tnk", {}),
    ("osy", 2, 6, None, "osy", {}),
    ("kur", 2, 3, None, "kursawe", {}),
]


@pytest.mark.parametrize("name,m,n,extra,peer,kwargs", CASES, ids=[f"{c[0]}-{c[1]}" for c in CASES])
def test_objectives_and_constraint_signs_agree(cli, name, m, n, extra, peer, kwargs):
    problem = pymoo_problems.get_problem(peer, **kwargs)
    assert problem.n_var == n and problem.n_obj == m
    genomes = random_genomes(problem, 200, seed=zlib.crc32(name.encode()) + m)
    out = problem.evaluate(genomes, return_values_of=["F", "G"])
    theirs_f, theirs_g = out if isinstance(out, (tuple, list)) else (out, None)
    ours = evaluate(cli, name, m, n, genomes, extra)
    ours_f, violation, ours_g = ours[:, :m], ours[:, m], ours[:, m + 1:]
    # KUR's f2 adds terms of size up to about 20 that can cancel to almost 0, and pymoo
    # cubes with a power where we multiply: there the error is relative to the terms.
    np.testing.assert_allclose(ours_f, theirs_f, rtol=1e-12, atol=2e-11 if name == "kur" else 0)
    k = problem.n_ieq_constr
    assert ours_g.shape[1] == k
    if k:
        theirs_g = np.asarray(theirs_g).reshape(len(genomes), k)
        # Signs agree wherever the value is clearly away from the boundary.
        clear = np.abs(ours_g) > 1e-9 * (1 + np.abs(ours_g).max())
        assert np.array_equal(np.sign(ours_g[clear]), np.sign(theirs_g[clear]))
        np.testing.assert_allclose(violation, np.clip(ours_g, 0, None).sum(axis=1), rtol=1e-15, atol=0)
    else:
        assert np.all(violation == 0)


def test_zdt5_agrees_on_bit_strings(cli):
    problem = pymoo_problems.get_problem("zdt5", normalize=False)
    rng = np.random.default_rng(55)
    genomes = (rng.random((200, problem.n_var)) < rng.random((200, 1))).astype(int)
    genomes[0] = 1
    genomes[1] = 0
    ours = evaluate(cli, "zdt5", 2, 30, genomes, extra=10)
    np.testing.assert_allclose(ours[:, :2], problem.evaluate(genomes), rtol=1e-12, atol=0)
    assert ours[0, :2].tolist() == [31.0, 10 / 31]


def as_set(points):
    return points[np.lexsort(points.T[::-1])]


def test_front_samples_match_pymoo(cli):
    np.testing.assert_allclose(front(cli, "zdt1", 2, 30, 100),
                               pymoo_problems.get_problem("zdt1").pareto_front(n_pareto_points=100),
                               rtol=0, atol=2e-16)
    for m, count, partitions in ((3, 91, 12), (4, 120, 7), (5, 100, 5)):
        ref_dirs = get_reference_directions("das-dennis", m, n_partitions=partitions)
        for name in ("dtlz1", "dtlz2"):
            ours = front(cli, name, m, m + 9, count)
            theirs = pymoo_problems.get_problem(name, n_var=m + 9, n_obj=m).pareto_front(ref_dirs)
            assert ours.shape == theirs.shape, (name, m)
            np.testing.assert_allclose(as_set(ours), as_set(theirs), rtol=0, atol=2e-16)
