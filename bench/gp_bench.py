"""Evaluation of GP trees from Python against DEAP and gplearn.

The same random trees of the Koza set (add, sub, mul, pdiv, sin, cos, exp, plog over x,
ramped half-and-half, depths 2 to 6) are evaluated on the same points by:

- ours: `Tree.evaluate(x)` and `Regression.values(tree, sample)`;
- DEAP: the lambda of `gp.compile`, called once per point as DEAP's examples do, and the
  same expression compiled over NumPy functions, called once on the whole array;
- gplearn: `_Program.execute(X)` of the program with the same nodes.

Speed is node-evaluations per second: nodes of the trees times points, over the wall
time. Goals: at least 20 times DEAP's per-point lambda, and 100 million node-evaluations
per second from 1,000 points up.

    python bench/gp_bench.py        # with our module on PYTHONPATH (a release build)
"""

import math
import time

import numpy as np

from peer_primitives import pdiv, pexp, plog

TITLE = "# Benchmark results: GP tree evaluation from Python"
POINTS = (20, 100, 1_000, 10_000, 100_000)
TREES = 100
# The per-point lambda is timed on at most this many points: its rate doesn't depend on it.
PER_POINT_CAP = 1_000
NOTES = [
    "Trees: 100 of ramped half-and-half (depths 2 to 6, full and grow) from the primitive set of "
    "`RegressionProblem(\"Koza-1\")`, the same nodes for every side; points uniform on [-1, 1].",
    "DEAP per point: `gp.compile` of each tree with Python functions (pdiv returns 1 for a zero divisor, plog "
    "0 at 0 and log|a| elsewhere, exp infinite past 709) called once per point, timed on at most "
    f"{PER_POINT_CAP} points. DEAP NumPy: the same expressions compiled over NumPy functions, one call per "
    "tree on the whole array.",
    "gplearn: `_Program.execute` of programs with the same nodes; its div and log are protected below 0.001 in "
    "magnitude rather than at 0, and exp is added through `make_function` (gplearn has none), unprotected.",
    "Ours: `Tree.evaluate` (the tree's set checked, the variables copied out of x, the root written into the new "
    "array) and `Regression.values` on a `Sample` of the points (the scratch columns kept per thread). Sin, cos, "
    "exp and log run over whole columns in vector lanes (the portable routines' bits on every platform); "
    "they are still most of our time.",
    "Every time is the best of 3 repetitions over all trees (one untimed warm-up first).",
]


def versions():
    found = []
    for name in ("numpy", "deap", "gplearn"):
        try:
            module = __import__(name)
            found.append(f"{name} {getattr(module, '__version__', '?')}")
        except ImportError:
            found.append(f"{name} missing")
    return found


def best_time(call, repeats=3):
    call()
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def deap_sides(texts):
    from deap import gp

    def npdiv(a, b):
        return np.divide(a, np.where(b == 0, 1.0, b), out=np.ones_like(a), where=b != 0)

    def nplog(a):
        return np.where(a == 0, 0.0, np.log(np.abs(np.where(a == 0, 1.0, a))))

    def build(functions):
        pset = gp.PrimitiveSet("MAIN", 1)
        for name, f, arity in functions:
            pset.addPrimitive(f, arity, name=name)
        pset.renameArguments(ARG0="x")
        return pset

    python = build([("add", lambda a, b: a + b, 2), ("sub", lambda a, b: a - b, 2), ("mul", lambda a, b: a * b, 2),
                    ("pdiv", pdiv, 2), ("sin", math.sin, 1), ("cos", math.cos, 1), ("exp", pexp, 1),
                    ("plog", plog, 1)])
    vector = build([("add", np.add, 2), ("sub", np.subtract, 2), ("mul", np.multiply, 2), ("pdiv", npdiv, 2),
                    ("sin", np.sin, 1), ("cos", np.cos, 1), ("exp", np.exp, 1), ("plog", nplog, 1)])
    per_point = [gp.compile(gp.PrimitiveTree.from_string(t, python), python) for t in texts]
    arrays = [gp.compile(gp.PrimitiveTree.from_string(t, vector), vector) for t in texts]
    return per_point, arrays


def gplearn_programs(trees):
    from gplearn import functions
    from gplearn._program import _Program

    exp = functions.make_function(function=np.exp, name="exp", arity=1, wrap=False)
    table = {"add": functions.add2, "sub": functions.sub2, "mul": functions.mul2, "pdiv": functions.div2,
             "sin": functions.sin1, "cos": functions.cos1, "exp": exp, "plog": functions.log1}
    function_set = list(table.values())
    arities = {}
    for f in function_set:
        arities.setdefault(f.arity, []).append(f)
    programs = []
    for tree in trees:
        nodes = [table[n.name] if n.kind == "function" else 0 for n in tree.nodes()]
        programs.append(_Program(function_set, arities, (2, 6), "half and half", 1, None, None, 0.05, 0.0,
                                 np.random.RandomState(0), program=nodes))
    return programs


def measure():
    import json

    import quorlane as q

    problem = q.RegressionProblem("Koza-1")
    primitives = problem.primitives()
    description = json.dumps({"type": "gp", "primitives": json.loads(primitives._json()), "max_depth": 6,
                              "max_size": 200, "init": {"type": "ramped_half_and_half", "depths": [2, 6]}})
    trees = q.gp_ramped_half_and_half(description, TREES, 2026)
    texts = [str(t) for t in trees]
    nodes = sum(len(t) for t in trees)
    try:
        per_point, arrays = deap_sides(texts)
    except ImportError:
        per_point = arrays = None
    try:
        programs = gplearn_programs(trees)
    except ImportError:
        programs = None
    rng = np.random.default_rng(1)
    rows = []
    with np.errstate(all="ignore"):
        for n in POINTS:
            x = rng.uniform(-1, 1, n)
            sample = q.Sample(x, np.zeros(n))
            regression = q.Regression(primitives, q.Dataset(sample))
            rates = {
                "ours Tree.evaluate": nodes * n / best_time(lambda: [t.evaluate(x) for t in trees]),
                "ours Regression.values": nodes * n / best_time(lambda: [regression.values(t, sample) for t in trees]),
            }
            if per_point is not None:
                m = min(n, PER_POINT_CAP)
                points = x[:m].tolist()
                rates["DEAP lambda per point"] = nodes * m / best_time(
                    lambda: [[f(p) for p in points] for f in per_point])
                rates["DEAP lambda on arrays"] = nodes * n / best_time(lambda: [f(x) for f in arrays])
            if programs is not None:
                matrix = x.reshape(-1, 1)
                rates["gplearn execute"] = nodes * n / best_time(lambda: [p.execute(matrix) for p in programs])
            rows.append((n, rates))
            print(f"  {n} points: " + ", ".join(f"{k} {v / 1e6:.3g} M/s" for k, v in rates.items()), flush=True)
    return rows, nodes


def table(measured):
    rows, nodes = measured
    head = ["points", "ours evaluate M/s", "ours values M/s", "DEAP per point M/s", "DEAP arrays M/s",
            "gplearn M/s", "evaluate / DEAP per point", "evaluate / DEAP arrays", "evaluate / gplearn", "goals"]
    out = [head]
    for n, r in rows:
        ours = r["ours Tree.evaluate"]

        def rate(key):
            return f"{r[key] / 1e6:.3g}" if key in r else "-"

        def ratio(key):
            return f"{ours / r[key]:.3g}" if key in r else "-"

        goals = []
        if "DEAP lambda per point" in r:
            goals.append("20x: " + ("met" if min(ours, r["ours Regression.values"]) >= 20 * r["DEAP lambda per point"]
                                    else "missed"))
        if n >= 1000:
            goals.append("100 M/s: " + ("met" if min(ours, r["ours Regression.values"]) >= 1e8 else "missed"))
        out.append([str(n), rate("ours Tree.evaluate"), rate("ours Regression.values"), rate("DEAP lambda per point"),
                    rate("DEAP lambda on arrays"), rate("gplearn execute"), ratio("DEAP lambda per point"),
                    ratio("DEAP lambda on arrays"), ratio("gplearn execute"), "; ".join(goals) or "-"])
    return out, nodes


def markdown(made):
    rows, nodes = made
    lines = [f"{TREES} trees, {nodes} nodes in all. M/s = million node-evaluations per second (higher is better); "
             "a ratio above 1: ours is faster.", ""]
    lines.append("| " + " | ".join(rows[0]) + " |")
    lines.append("|" + "---|" * len(rows[0]))
    lines += ["| " + " | ".join(r) + " |" for r in rows[1:]]
    return "\n".join(lines)


def text(made):
    rows, _ = made
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in rows)


if __name__ == "__main__":
    made = table(measure())
    print(text(made))
