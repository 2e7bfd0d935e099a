"""What the Dask tests send to the worker processes (importable there, light to import),
and the driver program that the tests kill after a checkpoint:

    python dask_support.py SCHEDULER CHECKPOINT GENERATION
"""

import json
import os
import pathlib
import signal
import sys
import time

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[2]


def sphere(x):
    return float(np.sum(x * x))


def two(x):
    return [float(np.sum(x * x)), float(np.sum((x - 1.0) ** 2))]


def sphere_rows(genomes, pause=0.0):
    # The serial fitness applied row by row: the same floats, whatever the chunking.
    time.sleep(pause)
    return np.array([sphere(x) for x in genomes])


def two_rows(genomes):
    return np.array([two(x) for x in genomes]).reshape(len(genomes), 2)


def dying_rows(genomes, folder):
    """Once `folder/armed` exists, the first task to get here kills its own worker
    process, part way through its chunk; the chunk's rerun then answers normally."""
    folder = pathlib.Path(folder)
    if (folder / "armed").exists():
        try:
            os.close(os.open(folder / "fired", os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            pass
        else:
            time.sleep(0.1)
            os.kill(os.getpid(), signal.SIGKILL)
    return sphere_rows(genomes, 0.02)


def de_config(generations, population=16, genes=4, seed=3):
    return json.dumps({"genome": {"type": "real", "bounds": [[-5.0, 5.0]] * genes},
                       "algorithm": {"type": "de", "population_size": population, "seed": seed},
                       "objectives": ["minimize"], "stop": {"generations": generations}})


def dask_batch_class():
    sys.path.insert(0, str(ROOT / "examples"))
    try:
        from dask_batch import DaskBatch
    finally:
        sys.path.pop(0)
    return DaskBatch


def drive_until_killed(scheduler, checkpoint, generation, total):
    """A DE run on the cluster that saves every 2 generations and whose process is killed
    (SIGKILL: no clean-up) after `generation`."""
    import quorlane
    from dask.distributed import Client

    def on_generation(done, *rest):
        if done == generation:
            os.kill(os.getpid(), signal.SIGKILL)
        return True

    client = Client(scheduler)
    quorlane.run(de_config(total), dask_batch_class()(client, sphere_rows), batch=True,
                  checkpoint=checkpoint, checkpoint_every=2, on_generation=on_generation)
    return 0


if __name__ == "__main__":
    raise SystemExit(drive_until_killed(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
