"""The installed module works outside the checkout: where it was imported from (the
package quorlane with its extension inside, no top-level copy), a DE run (a Python
fitness, a built-in problem on the worker pool, the same result both ways), NSGA-II, a
tree pickled by reference, and portable_math bit for bit against the known-answer vectors.

    python -I tools/wheel_smoke.py [VECTORS_DIR]

VECTORS_DIR is the checkout's tests/data/vectors; without it the known answers are skipped.

Run with -I, so that neither the current folder nor PYTHONPATH can supply the module.
"""

import importlib.util
import json
import pathlib
import pickle
import sys
import sysconfig

import numpy as np

import quorlane


def main(vectors):
    where = pathlib.Path(quorlane._quorlane.__file__).resolve()
    site = pathlib.Path(sysconfig.get_paths()["platlib"]).resolve()
    assert where.parent == site / "quorlane", f"quorlane._quorlane imported from {where}, not from {site}"
    assert importlib.util.find_spec("_quorlane") is None, "a top-level _quorlane is installed too"
    print(f"quorlane {quorlane.__version__} from {where} (Python {sys.version.split()[0]})")

    text = json.dumps({"genome": {"type": "real", "bounds": [[-5.12, 5.12]] * 5},
                       "algorithm": {"type": "de", "population_size": 20, "seed": 5},
                       "objectives": ["minimize"], "stop": {"generations": 40}})
    own = quorlane.run(text, lambda x: float(np.sum(x * x)))
    pool = quorlane.run(text, None, problem='{"type": "sphere", "dimensions": 5}', parallel=True)
    assert own["generations"] == 40 and own["best_fitness"] < 1.0, own
    assert pool["best_fitness"] == own["best_fitness"], (pool["best_fitness"], own["best_fitness"])
    print(f"DE: best {own['best_fitness']:.3e} after {own['evaluations']} evaluations, "
          "the same on the worker pool")

    nsga2 = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * 6},
                        "algorithm": {"type": "nsga2", "population_size": 20, "seed": 2,
                                      "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                                    "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.2}}},
                        "objectives": ["minimize", "minimize"], "stop": {"generations": 10}})
    front = quorlane.run(nsga2, None, problem='{"type": "zdt1", "variables": 6}', parallel=True)
    assert front["front_objectives"].shape[1] == 2
    print(f"NSGA-II: {len(front['front_objectives'])} points on the front")

    tree = quorlane.RegressionProblem("Koza-1").primitives().parse("x")
    assert pickle.loads(pickle.dumps(tree)) == tree
    print("pickling: a tree by reference to quorlane._quorlane")

    x = np.linspace(-3.0, 3.0, 1001)
    assert quorlane.portable_math("exp", np.array([0.0]))[0] == 1.0
    assert quorlane.portable_math("log", np.array([1.0]))[0] == 0.0
    assert np.all(np.abs(quorlane.portable_math("sin", x) - np.sin(x)) <= 1e-15)
    checked = 0
    for name in ("exp", "log", "sin", "atan") if vectors else ():
        table = vectors / "math" / f"{name}.tsv"
        rows = [line.split("\t") for line in table.read_text().splitlines() if line and not line.startswith("#")]
        args, expected = (np.array([int(r[i], 16) for r in rows], dtype=np.uint64).view(np.float64) for i in (0, 1))
        got = quorlane.portable_math(name, args)
        keep = ~np.isnan(expected)
        assert np.array_equal(got[keep].view(np.uint64), expected[keep].view(np.uint64)), name
        checked += len(rows)
    print("portable_math: right" + (f", {checked} known answers bit for bit" if checked else
                                     " (no known-answer vectors given)"))
    return 0


if __name__ == "__main__":
    raise SystemExit(main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else None))
