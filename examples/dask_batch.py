"""Each generation evaluated on a Dask cluster: a batch fitness that splits the
generation into chunks, sends them to the workers and gathers the scores in the
generation's order.

    python examples/dask_batch.py                      # a LocalCluster of 4 worker processes
    python examples/dask_batch.py --scheduler tcp://host:8786 --generations 50

Needs `dask` and `distributed` (pip install dask distributed); the module itself does
not. The result is the same, bit for bit, as a serial run with the same seed: the chunks
come back in the order they were sent, whichever worker finishes first, and a task lost
with its worker is run again by Dask.
"""

import argparse
import contextlib
import json
import time

import numpy as np

import quorlane


def simulate(genomes):
    """The expensive fitness, one row per genome: stands for a simulation of seconds or
    minutes. Must be importable by the workers (defined in a module, not in a notebook
    cell, or sent by value with cloudpickle)."""
    time.sleep(0.01 * len(genomes))
    return 10.0 * genomes.shape[1] + np.sum(genomes * genomes - 10.0 * np.cos(2.0 * np.pi * genomes), axis=1)


class DaskBatch:
    """A fitness for `run(..., batch=True)` that evaluates each generation on a Dask
    cluster.

    `function` takes a 2-D array of genomes (a chunk of the generation) and returns
    either their scores (a 1-D array; for several objectives, a 2-D array with a row per
    genome) or a tuple `(scores, violations)`. The generation is split into `chunks`
    pieces (by default one per worker thread of the cluster), sent with `Client.map` (or
    scattered first with `scatter=True`, for large genomes), and the answers are put
    together in the generation's order. `retries` reruns a chunk whose function raised;
    a chunk lost with its worker process is rerun by Dask in any case.
    """

    def __init__(self, client, function, chunks=None, scatter=False, retries=0):
        self.client = client
        self.function = function
        self.chunks = chunks
        self.scatter = scatter
        self.retries = retries

    def _chunk_count(self, rows):
        chunks = self.chunks
        if chunks is None:
            chunks = sum(self.client.nthreads().values()) or 1
        return max(1, min(chunks, rows))

    def __call__(self, genomes):
        # The run may reuse its array for the next generation: the chunks are copies.
        parts = [np.array(part) for part in np.array_split(genomes, self._chunk_count(len(genomes)))]
        if self.scatter:
            parts = self.client.scatter(parts)
        # Every generation is new work: no key is shared with an earlier one.
        futures = self.client.map(self.function, parts, pure=False, retries=self.retries)
        # gather() answers in the order of `futures`, not in the order the chunks finish.
        answers = self.client.gather(futures)
        if isinstance(answers[0], tuple):
            scores = np.concatenate([np.asarray(a[0], dtype=np.float64) for a in answers])
            if all(a[1] is None for a in answers):
                return scores, None
            violations = np.concatenate([
                np.zeros(len(a[0])) if a[1] is None else np.asarray(a[1], dtype=np.float64) for a in answers])
            return scores, violations
        return np.concatenate([np.asarray(a, dtype=np.float64) for a in answers]), None


def config(generations, population=32, genes=10, seed=1):
    return json.dumps({"genome": {"type": "real", "bounds": [[-5.12, 5.12]] * genes},
                       "algorithm": {"type": "de", "population_size": population, "seed": seed},
                       "objectives": ["minimize"], "stop": {"generations": generations}})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="address of a running Dask scheduler (default: a LocalCluster)")
    parser.add_argument("--workers", type=int, default=4, help="worker processes of the LocalCluster")
    parser.add_argument("--generations", type=int, default=20)
    arguments = parser.parse_args()

    from dask.distributed import Client, LocalCluster

    with contextlib.ExitStack() as stack:
        if arguments.scheduler:
            client = stack.enter_context(Client(arguments.scheduler))
        else:
            cluster = stack.enter_context(LocalCluster(n_workers=arguments.workers, threads_per_worker=1,
                                                       processes=True, dashboard_address=None))
            client = stack.enter_context(Client(cluster))
        print(f"Dask: {len(client.scheduler_info()['workers'])} workers at {client.scheduler.address}")

        def progress(generation, evaluations, seconds, best_fitness, best_genome, snapshot):
            print(f"generation {generation:3d}: {evaluations:5d} evaluations, best {best_fitness:.6g} "
                  f"({seconds:.1f} s)")
            return True

        result = quorlane.run(config(arguments.generations), DaskBatch(client, simulate), batch=True,
                               on_generation=progress)
        print(f"best {result['best_fitness']:.6g} after {result['evaluations']} evaluations "
              f"in {result['seconds']:.1f} s ({result['stop_reason']})")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
