"""A generation evaluated on a Dask cluster (examples/dask_batch.py) gives the same run as
a serial fitness, survives the loss of a worker process mid-generation, and a run whose
driving process is killed resumes from its checkpoint to the same end. One LocalCluster
of two worker processes serves the whole module."""

import json
import os
import pathlib
import signal
import subprocess
import sys
from functools import partial

import pytest

import quorlane
import dask_support
from resume_support import without_seconds

distributed = pytest.importorskip("distributed")

DaskBatch = dask_support.dask_batch_class()


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture
def cluster_client(client):
    # A test that killed a worker leaves the nanny to restart it.
    client.wait_for_workers(2, timeout=60)
    return client


NSGA2 = json.dumps({"genome": {"type": "real", "bounds": [[-2.0, 2.0]] * 3},
                    "algorithm": {"type": "nsga2", "population_size": 12, "seed": 4,
                                  "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                                "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.3}}},
                    "objectives": ["minimize", "minimize"], "stop": {"generations": 5}})


@pytest.mark.parametrize("text, serial, rows, chunks", [
    (dask_support.de_config(6), dask_support.sphere, dask_support.sphere_rows, None),
    # More chunks than workers: the answers still come back in the generation's order.
    (dask_support.de_config(6), dask_support.sphere, partial(dask_support.sphere_rows, pause=0.01), 5),
    (NSGA2, dask_support.two, dask_support.two_rows, 3),
], ids=["de", "de-five-chunks", "nsga2"])
def test_dask_batch_equals_serial(cluster_client, text, serial, rows, chunks):
    generations = []
    on_dask = quorlane.run(text, DaskBatch(cluster_client, rows, chunks=chunks), batch=True,
                            on_generation=lambda g, *rest: generations.append(g) or True)
    assert without_seconds(on_dask) == without_seconds(quorlane.run(text, serial))
    assert generations == list(range(on_dask["generations"] + 1))


def test_a_worker_killed_mid_generation_changes_nothing(cluster_client, tmp_path):
    before = set(cluster_client.run(os.getpid).values())

    def arm(generation, *rest):
        if generation == 2:
            (tmp_path / "armed").touch()
        return True

    text = dask_support.de_config(5)
    on_dask = quorlane.run(text, DaskBatch(cluster_client, partial(dask_support.dying_rows, folder=str(tmp_path))),
                            batch=True, on_generation=arm)
    assert (tmp_path / "fired").exists()
    assert without_seconds(on_dask) == without_seconds(quorlane.run(text, dask_support.sphere))
    cluster_client.wait_for_workers(2, timeout=60)
    assert set(cluster_client.run(os.getpid).values()) != before


def test_a_killed_driver_resumes_to_the_same_end(cluster_client, tmp_path):
    first, rest, whole = tmp_path / "first", tmp_path / "rest", tmp_path / "whole"
    total = 9
    driver = subprocess.run([sys.executable, dask_support.__file__, cluster_client.scheduler.address,
                             str(first), "5", str(total)], capture_output=True, text=True, timeout=120)
    assert driver.returncode == -signal.SIGKILL, driver.stderr
    assert first.exists()

    batch = DaskBatch(cluster_client, dask_support.sphere_rows)
    resumed = quorlane.run(dask_support.de_config(total), batch, batch=True, resume=first,
                            checkpoint=rest, checkpoint_every=2)
    unbroken = quorlane.run(dask_support.de_config(total), batch, batch=True, checkpoint=whole, checkpoint_every=2)
    assert without_seconds(resumed) == without_seconds(unbroken)
    assert resumed["generations"] == total
    assert rest.read_bytes() == whole.read_bytes()


def test_a_script_function_naming_the_module_classes_runs_on_the_cluster(cluster_client):
    # Sent by value from the script's main module, the function names the NEAT network and
    # the tree node classes, which go by reference.
    job = pathlib.Path(__file__).with_name("by_value_job.py")
    done = subprocess.run([sys.executable, str(job), "dask", cluster_client.scheduler.address], capture_output=True,
                          text=True, timeout=180)
    assert done.returncode == 0, done.stderr[-4000:]
    on_cluster, here = json.loads(done.stdout.strip().splitlines()[-1])
    assert on_cluster == here
