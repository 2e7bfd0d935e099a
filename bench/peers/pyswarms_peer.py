"""pyswarms' GlobalBestPSO with its NumPy test functions."""

import numpy as np

from harness import Outcome, Unavailable, stopwatch


def pso(seed, function, dimensions, population, generations, inertia, acceleration, max_velocity, bound):
    """Global best, the same inertia and accelerations, velocities clamped to
    max_velocity x the bound range, positions that leave the box put on the nearest bound
    (bh_strategy "nearest"). pyswarms draws from NumPy's global generator, seeded here."""
    try:
        from pyswarms.single import GlobalBestPSO
        from pyswarms.utils.functions import single_obj
    except ImportError as error:
        raise Unavailable(f"pyswarms is not installed: {error}")
    objective = single_obj.sphere if function == "sphere" else single_obj.rastrigin
    vmax = max_velocity * 2 * bound

    def go():
        np.random.seed(seed % 2**32)
        optimizer = GlobalBestPSO(
            n_particles=population,
            dimensions=dimensions,
            options={"c1": acceleration, "c2": acceleration, "w": inertia},
            bounds=(np.full(dimensions, -bound), np.full(dimensions, bound)),
            velocity_clamp=(-vmax, vmax),
            bh_strategy="nearest",
        )
        cost, _ = optimizer.optimize(objective, iters=generations, verbose=False)
        return cost

    seconds, cost = stopwatch(go)
    return Outcome(seconds, float(cost), population * generations)
