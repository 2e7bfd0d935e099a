"""Trees, primitive sets and NEAT networks cross process boundaries: pickled in one
interpreter, loaded in another, and sent through a multiprocessing pool whose workers
start from nothing (spawn). Pickling by reference names the classes' module,
quorlane._quorlane, so this holds only where the package installs it under that name."""

import importlib
import json
import os
import pathlib
import pickle
import subprocess
import sys

import pytest

import quorlane

# Run as a script file of its own: a spawned worker imports the main module by its path
# (a `-c` program has none) and must find `through` there.
SCRIPT = r'''
import copy, json, multiprocessing, pickle, sys
import quorlane as q


def through(tree):
    """What a worker sends back: the tree itself and what it computed from it."""
    return tree, str(tree), tree.depth


def cases():
    koza = q.RegressionProblem("Koza-1").primitives()
    arith = q.regression_primitives(["add", "mul", "sin"], ["x", "y"], '{"type": "uniform", "low": -2.0, "high": 2.0}')
    user = q.user_primitives(["num"], [("f", [0, 0], 0), ("g", [0], 0), ("x", [], 0), ("y", [], 0)], [], 0)
    return {
        "tree": koza.parse("x"),
        "tree with a constant": arith.parse("add(mul(x, 0.5), sin(y))"),
        "primitive set": koza,
        "user primitive set": user,
        "user primitive set's tree": user.parse("f(g(x), y)"),
        "NEAT network": q.NeatNetwork.fully_connected(2, 1, [0.5, -0.25, 1.5]),
    }


def check(name, x):
    copies = [pickle.loads(pickle.dumps(x, protocol)) for protocol in (2, pickle.HIGHEST_PROTOCOL)]
    copies.append(copy.deepcopy(x))
    copies.append(copy.copy(x))
    for y in copies:
        assert type(y) is type(x) and y is not x, name
        assert y == x and hash(y) == hash(x) and str(y) == str(x), name


if __name__ == "__main__":
    objects = cases()
    report = {}
    for name, x in objects.items():
        try:
            check(name, x)
            report[name] = "ok"
        except Exception as error:
            report[name] = f"{type(error).__name__}: {error}"
    trees = [objects["tree"], objects["tree with a constant"], objects["user primitive set's tree"]]
    try:
        with multiprocessing.get_context("spawn").Pool(2) as pool:
            back = pool.map(through, trees)
        assert [b[0] for b in back] == trees
        assert [(b[1], b[2]) for b in back] == [(str(t), t.depth) for t in trees]
        report["trees through a spawned pool"] = "ok"
    except Exception as error:
        report["trees through a spawned pool"] = f"{type(error).__name__}: {error}"
    print(json.dumps(report))
'''

CASES = ["tree", "tree with a constant", "primitive set", "user primitive set", "user primitive set's tree",
         "NEAT network", "trees through a spawned pool"]


@pytest.fixture(scope="module")
def report(tmp_path_factory):
    script = tmp_path_factory.mktemp("pickling") / "cross_process.py"
    script.write_text(SCRIPT)
    out = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=120,
                         cwd=script.parent, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("case", CASES)
def test_crosses_a_process_boundary(report, case):
    assert report[case] == "ok"


def test_every_case_ran(report):
    assert sorted(report) == sorted(CASES)


# Pickling a class by reference imports its module and looks its name up there.
# cloudpickle does so only for a module already loaded, and sends any other class by
# value, as a copy that does not work: `import quorlane` alone loads them all.
@pytest.mark.parametrize("name", [n for n in quorlane.__all__ if isinstance(getattr(quorlane, n), type)])
def test_every_class_pickles_by_reference(name):
    cls = getattr(quorlane, name)
    assert cls.__module__ in sys.modules
    assert getattr(importlib.import_module(cls.__module__), cls.__name__) is cls
    for protocol in (2, pickle.HIGHEST_PROTOCOL):
        assert pickle.loads(pickle.dumps(cls, protocol)) is cls


JOB = pathlib.Path(__file__).with_name("by_value_job.py")
LOAD = """
import json, pickle, sys
job, value = pickle.loads(sys.stdin.buffer.read())
import quorlane
assert job.__globals__["NeatNetwork"] is quorlane.NeatNetwork and job.__globals__["Node"] is quorlane.Node
print(json.dumps([job(0.25), value]))
"""


def test_a_script_function_sent_by_value_runs_in_a_fresh_interpreter(tmp_path):
    pytest.importorskip("cloudpickle")
    environment = {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}
    sent = subprocess.run([sys.executable, str(JOB), "pickle"], capture_output=True, timeout=120, cwd=tmp_path,
                          env=environment)
    assert sent.returncode == 0, sent.stderr.decode()
    loaded = subprocess.run([sys.executable, "-c", LOAD], input=sent.stdout, capture_output=True, timeout=120,
                            cwd=tmp_path, env=environment)
    assert loaded.returncode == 0, loaded.stderr.decode()
    there, here = json.loads(loaded.stdout)
    assert there == here
