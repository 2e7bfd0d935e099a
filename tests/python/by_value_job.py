"""A job script whose function, defined in its main module, names the NEAT network and
the tree node classes. cloudpickle, and Dask and joblib through it, send such a function
by value and the classes it names by reference, by their modules.

    python by_value_job.py pickle          # the pickled (function, its value here) to stdout
    python by_value_job.py dask ADDRESS    # [its value on the cluster, its value here]
"""

import json
import sys

from quorlane import NeatNetwork, Node, RegressionProblem


def job(weight):
    tree = RegressionProblem("Koza-1").primitives().parse("add(x, mul(x, x))")
    nodes = sum(isinstance(node, Node) for node in tree.nodes())
    network = NeatNetwork.fully_connected(2, 1, [0.5, -0.5, weight])
    return nodes + network.feed_forward().activate([1.0, 0.0])[0]


if __name__ == "__main__":
    if sys.argv[1] == "pickle":
        import cloudpickle

        sys.stdout.buffer.write(cloudpickle.dumps((job, job(0.25))))
    else:
        from dask.distributed import Client

        with Client(sys.argv[2]) as client:
            print(json.dumps([client.submit(job, 0.25).result(timeout=60), job(0.25)]))
