"""The exact hypervolume: ours against moocore's `hypervolume` and pymoo's `HV`.

Seeded fronts of 1000 points for 2 to 6 objectives in three shapes (on the positive
part of the unit sphere, on the unit simplex, uniform in the unit cube), every objective
minimised, the reference point 1.1 in every objective. All three are timed per call
from Python, which is what their users pay: ours is the module's `indicator`
("hypervolume"), imported from PYTHONPATH (make bench points it at a release build). pymoo 0.6.2's HV calls
moocore's routine after a non-dominance filter of its own, so its rows add pymoo's
overhead to moocore's time.

    PYTHONPATH=build/release/python python bench/hypervolume_bench.py   # prints the table
    python bench/run_all.py --cases 7          # the same, written into bench/RESULTS.md

Ratio = our time / moocore's time (below 1: ours is faster). Every value must agree with
moocore's within 1e-12 relative.
"""

import sys
import time
from pathlib import Path

from harness import aligned_text

ROOT = Path(__file__).resolve().parent.parent
POINTS = 1000
REFERENCE = 1.1
SHAPES = ("sphere", "simplex", "cube")
OBJECTIVES = (2, 3, 4, 5, 6)
AGREEMENT = 1e-12


def target(k, shape):
    """The largest accepted ratio ours / moocore."""
    if k == 6:
        return 1.0 if shape == "cube" else 0.25
    return 30.0


def front(np, k, shape):
    rng = np.random.default_rng(1000 * k + SHAPES.index(shape))
    if shape == "sphere":
        x = np.abs(rng.standard_normal((POINTS, k)))
        return x / np.linalg.norm(x, axis=1, keepdims=True)
    if shape == "simplex":
        x = rng.exponential(size=(POINTS, k))
        return x / x.sum(axis=1, keepdims=True)
    return rng.random((POINTS, k))


def per_call(call, budget=3.0, repeats=5):
    """The best time of up to `repeats` calls, fewer once `budget` seconds are spent."""
    best, spent, value = float("inf"), 0.0, None
    for _ in range(repeats):
        start = time.perf_counter()
        value = call()
        seconds = time.perf_counter() - start
        best, spent = min(best, seconds), spent + seconds
        if spent > budget:
            break
    return best, value


def ours(np, fronts):
    import quorlane

    results = []
    for k, _shape, points in fronts:
        reference = np.full((1, k), REFERENCE)
        senses = ["minimize"] * k
        seconds, value = per_call(lambda: quorlane.indicator("hypervolume", points, reference, senses))
        results.append((value, seconds))
    return results


def measure(build=True):
    """One dict per front with the values and times of every side. (`build` is kept for
    the callers: our side is the imported module, nothing is built here.)"""
    import numpy as np

    fronts = [(k, shape, front(np, k, shape)) for k in OBJECTIVES for shape in SHAPES]
    mine = ours(np, fronts)
    try:
        import moocore
    except ImportError:
        moocore = None
    try:
        from pymoo.indicators.hv import HV
    except ImportError:
        HV = None
    rows = []
    for (k, shape, points), (value, seconds) in zip(fronts, mine):
        ref = np.full(k, REFERENCE)
        row = {"k": k, "shape": shape, "ours": seconds, "value": value, "target": target(k, shape)}
        if moocore is not None:
            row["moocore"], row["moocore_value"] = per_call(lambda: moocore.hypervolume(points, ref=ref))
        if HV is not None:
            indicator = HV(ref_point=ref)
            row["pymoo"], row["pymoo_value"] = per_call(lambda: indicator(points))
        rows.append(row)
        print(f"  K = {k}, {shape}: ours {seconds:.4g} s", flush=True)
    return rows


def _fmt(seconds):
    return "n/a" if seconds is None else f"{seconds:.4g}"


def table(rows):
    """Rows of cells: the front, our time, moocore's, the ratio, the target, the verdict,
    pymoo's time and ratio, the value and the worse relative difference."""
    header = ("K", "front", "ours s", "moocore s", "ours/moocore", "target", "verdict", "pymoo s",
              "ours/pymoo", "hypervolume", "largest rel. difference")
    out = [header]
    for r in rows:
        m, p = r.get("moocore"), r.get("pymoo")
        ratio = r["ours"] / m if m else None
        differences = [abs(r["value"] - r[key]) / abs(r[key]) for key in ("moocore_value", "pymoo_value")
                       if r.get(key) is not None and r[key] != 0]
        worst = max(differences) if differences else None
        agree = worst is not None and worst <= AGREEMENT
        if ratio is None:
            verdict = "-"
        elif ratio <= r["target"] and agree:
            verdict = "met"
        else:
            verdict = "missed: " + ", ".join(w for w, bad in (("time", ratio > r["target"]), ("value", not agree)) if bad)
        out.append((str(r["k"]), r["shape"], _fmt(r["ours"]), _fmt(m), "-" if ratio is None else f"{ratio:.3g}",
                    f"<= {r['target']:g}", verdict, _fmt(p), "-" if not p else f"{r['ours'] / p:.3g}",
                    f"{r['value']:.15g}", "-" if worst is None else f"{worst:.1e}"))
    return out


def text(cells):
    return aligned_text(cells)


def markdown(cells):
    out = ["| " + " | ".join(cells[0]) + " |", "|" + "---|" * len(cells[0])]
    out += ["| " + " | ".join(row) + " |" for row in cells[1:]]
    return "\n".join(out)


def versions():
    found = []
    for name in ("moocore", "pymoo"):
        try:
            module = __import__(name)
            found.append(f"{name} {getattr(module, '__version__', '?')}")
        except ImportError:
            found.append(f"{name} missing")
    return found


NOTES = [
    f"Fronts of {POINTS} points, seeded (NumPy default_rng(1000 K + shape)): |N(0, 1)| vectors "
    "normalised to length 1 (sphere), exponential vectors normalised to sum 1 (simplex), "
    f"uniform in [0, 1)^K (cube); every objective minimised; reference {REFERENCE} in every objective.",
    "Ours: `quorlane.indicator(\"hypervolume\", points, [ref], senses)`. Ours, moocore `hypervolume(points, ref=...)` and pymoo `HV(ref_point=...)(points)`: "
    "each the best of up to 5 calls from Python, fewer once 3 s are spent.",
    "Two objectives: one sort and a staircase; three: the sweep on the third objective, O(n^2); "
    "four to six: exclusive volumes over limit sets with a 3-D sweep at the bottom. The targets "
    "(ours/moocore) are 0.25 for the six-objective sphere and simplex fronts, 1 for the "
    "six-objective cube, 30 for two to five objectives; every value within 1e-12 relative of moocore's.",
]


def main():
    rows = measure()
    print("; ".join(versions()))
    print(text(table(rows)))


if __name__ == "__main__":
    main()
