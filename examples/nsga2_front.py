"""NSGA-II on the built-in ZDT1 problem: the final front plotted against the problem's
optimal front, with matplotlib when it is installed.

    python examples/nsga2_front.py [picture.png]

Without matplotlib the script says so, prints the front's size and hypervolume, and
exits normally."""

import json
import sys

import numpy as np

import quorlane

PROBLEM = json.dumps({"type": "zdt1", "variables": 30})
CONFIG = json.dumps({
    "genome": {"type": "real", "bounds": [[0.0, 1.0]] * 30},
    "algorithm": {"type": "nsga2", "population_size": 100, "seed": 1,
                  "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1.0 / 30}}},
    "objectives": ["minimize", "minimize"],
    "stop": {"generations": 250},
})


def main(picture):
    result = quorlane.run(CONFIG, None, problem=PROBLEM, parallel=True)
    front = result["front_objectives"]
    volume = quorlane.indicator("hypervolume", front, np.array([[1.1, 1.1]]), ["minimize", "minimize"])
    print(f"ZDT1: {len(front)} points on the front after {result['generations']} generations, "
          f"hypervolume {volume:.4f} at (1.1, 1.1)")
    try:
        import matplotlib
    except ImportError:
        print("matplotlib is not installed: no picture (pip install matplotlib to draw one)")
        return 0
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    optimal = quorlane.optimal_front(PROBLEM, 200)
    figure, axes = plt.subplots(figsize=(5, 4))
    axes.plot(optimal[:, 0], optimal[:, 1], color="0.6", label="optimal front")
    axes.scatter(front[:, 0], front[:, 1], s=12, label="NSGA-II")
    axes.set_xlabel("f1")
    axes.set_ylabel("f2")
    axes.set_title("ZDT1, 250 generations of 100")
    axes.legend()
    figure.tight_layout()
    figure.savefig(picture)
    print(f"the front is drawn in {picture}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "zdt1_front.png"))
