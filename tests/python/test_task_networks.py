"""Task methods with policies that run in the library: Policy objects and NEAT
evaluators, their lock released while they run."""

import json
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import quorlane as q

CART = '{"type": "cart_pole"}'
# A tanh neuron of the four observations and a bias that keeps the cart-pole up for
# 100000 steps and more.
GAINS = [1.607515159883378, 1.3846278178643483, 1.7230478580996156, 4.454772161826351, -0.10503876458614732]


def neat_balancer(loop=None):
    """With `loop`, also a gene of that weight from the output to itself: a recurrent
    network with a state."""
    nodes = [{"id": i, "kind": "Input", "activation": "Identity"} for i in range(4)] + [
        {"id": 4, "kind": "Bias", "activation": "Identity"}, {"id": 5, "kind": "Output", "activation": "Tanh"}]
    connections = [{"innovation": i, "from": i, "to": 5, "weight": GAINS[i], "enabled": True} for i in range(5)]
    if loop is not None:
        connections.append({"innovation": 5, "from": 5, "to": 5, "weight": loop, "enabled": True})
    return q.neat_network(json.dumps({"inputs": 4, "outputs": 1, "nodes": nodes, "connections": connections}))


def mlp(layers):
    return q.Network(json.dumps({"type": "mlp", "layers": layers, "activation": "tanh",
                                 "output_activation": "tanh", "bias": True}))


def test_network_policies_match_a_callable_of_the_same_network():
    net = mlp([4, 1])
    rng = np.random.default_rng(4)
    for weights in rng.normal(size=(5, 5)) * 2:
        policy = net.policy(weights)
        as_callable = lambda o, a, w=weights: a.__setitem__(0, net.forward(w, o[None, :])[0, 0])  # noqa: E731
        task = q.Task(CART)
        assert task.run(policy, 500) == task.run(as_callable, 500)
        assert task.episode(policy, 500).tobytes() == task.episode(as_callable, 500).tobytes()


def test_neat_evaluators_are_their_default_policies():
    network = neat_balancer()
    task = q.Task(CART)
    ff, rec = network.feed_forward(), network.recurrent()
    assert task.run(ff, 5000) == task.run(ff.policy(), 5000) == 5000
    assert task.episode(ff, 300).tobytes() == task.episode(ff.policy(scale=1.0, offset=0.0), 300).tobytes()
    assert task.run(rec, 100) == task.run(rec.policy(), 100)
    assert task.solved(ff) is True
    # Half the action: another trajectory.
    assert task.episode(ff.policy(scale=0.5), 50).tobytes() != task.episode(ff, 50).tobytes()


@pytest.mark.parametrize("description, layers, message", [
    ('{"type": "double_pole", "velocities": false}', [6, 1],
     "DoublePole needs a network of 3 inputs and 1 output, not 6 inputs and 1 outputs"),
    (CART, [4, 2], "CartPole needs a network of 4 inputs and 1 output, not 4 inputs and 2 outputs"),
    ('{"type": "double_pole", "velocities": true}', [4, 1],
     "DoublePole needs a network of 6 inputs and 1 output, not 4 inputs and 1 outputs"),
])
def test_policy_of_the_wrong_shape(description, layers, message):
    net = mlp(layers)
    with pytest.raises(ValueError) as error:
        q.Task(description).run(net.policy(np.zeros(net.parameters)), 10)
    assert str(error.value) == message


def test_an_input_that_runs_the_task_on_the_evaluator_being_activated():
    ff = neat_balancer().feed_forward()
    task = q.Task(CART)
    seen = []

    class Sneaky:
        def __array__(self, dtype=None, copy=None):
            try:
                task.run(ff, 10)
            except RuntimeError as error:
                seen.append(error)
            return np.zeros(4)

    ff.activate(Sneaky())
    assert len(seen) == 1
    assert task.run(ff, 10) == 10  # free again afterwards


def test_other_threads_run_during_network_measures():
    ff = neat_balancer().feed_forward()
    task = q.Task(CART)
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.001)

    thread = threading.Thread(target=count)
    thread.start()
    try:
        start = time.monotonic()
        steps = 0
        while time.monotonic() - start < 0.3:
            steps += task.run(ff, 100000)
        before = len(ticks)
        assert task.run(ff, 200000) == 200000
        during = len(ticks) - before
    finally:
        stop.set()
        thread.join()
    assert steps >= 100000 and during > 0


def test_copies_of_a_compiled_network_keep_their_own_node_values():
    # Policies and measures share the evaluator's compiled network: stepping the evaluator
    # must not move them, nor they it.
    task = q.Task(CART)
    rec = neat_balancer(loop=0.01).recurrent()
    policy = rec.policy(scale=0.9)
    first = task.episode(policy, 400)
    assert len(first) == 400
    probe = np.array([0.1, -0.2, 0.3, 0.05])
    outputs = [rec.activate(probe)[0] for _ in range(3)]
    assert task.episode(policy, 400).tobytes() == first.tobytes()
    assert task.episode(rec.policy(scale=0.9), 400).tobytes() == first.tobytes()
    assert task.run(rec, 400) == 400
    outputs.append(rec.activate(probe)[0])
    fresh = neat_balancer(loop=0.01).recurrent()
    assert outputs == [fresh.activate(probe)[0] for _ in range(4)]
    assert len(set(outputs)) == 4  # the state did carry over


def test_threads_sharing_a_policy_get_the_serial_episodes():
    task = q.Task(CART)
    for policy in (neat_balancer(loop=0.01).recurrent().policy(scale=0.9), neat_balancer().feed_forward().policy()):
        expected = task.episode(policy, 3000).tobytes()
        results, errors = [], []

        def work():
            try:
                for _ in range(8):
                    results.append(task.episode(policy, 3000).tobytes())
            except Exception as error:  # noqa: BLE001 (reported below)
                errors.append(error)

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert not errors
        assert results == [expected] * 32


def run_python(code, timeout=60):
    return subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout, env={"PYTHONPATH": ":".join(sys.path)})


PRELUDE = f"""
import json, resource, signal, sys, threading, time, _thread
import quorlane as q
nodes = [{{"id": i, "kind": "Input", "activation": "Identity"}} for i in range(4)] + [
    {{"id": 4, "kind": "Bias", "activation": "Identity"}}, {{"id": 5, "kind": "Output", "activation": "Tanh"}}]
connections = [{{"innovation": i, "from": i, "to": 5, "weight": w, "enabled": True}} for i, w in enumerate({GAINS!r})]
ff = q.neat_network(json.dumps({{"inputs": 4, "outputs": 1, "nodes": nodes, "connections": connections}})).feed_forward()
task = q.Task('{CART}')
"""


def test_ctrl_c_stops_a_long_network_measure():
    out = run_python("""
        signal.signal(signal.SIGINT, signal.default_int_handler)  # ignored when started in the background
        threading.Timer(0.3, _thread.interrupt_main).start()
        start = time.monotonic()
        try:
            task.run(ff, 2**32 - 1)
        except KeyboardInterrupt:
            print("interrupted", time.monotonic() - start < 3.0)
    """)
    assert out.stdout.strip() == "interrupted True", out.stderr


def test_an_episode_that_cannot_grow_raises_memory_error():
    out = run_python("""
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + 64 * 2**20, resource.RLIM_INFINITY))
        try:
            task.episode(ff, 2**32 - 1)
        except MemoryError:
            print("memory error")
        print(task.run(ff, 1000))
    """, timeout=120)
    assert out.stdout.split() == ["memory", "error", "1000"], out.stderr


def test_ctrl_c_stops_balance_evaluate():
    out = run_python(f"""
        import numpy as np
        description = json.dumps({{"task": {{"type": "cart_pole"}}, "fitness": "steps", "steps": 2**32 - 1,
                                   "network": {{"type": "mlp", "layers": [4, 1], "activation": "tanh",
                                                "output_activation": "tanh", "bias": True}}}})
        signal.signal(signal.SIGINT, signal.default_int_handler)  # ignored when started in the background
        threading.Timer(0.3, _thread.interrupt_main).start()
        start = time.monotonic()
        try:
            q.balance_evaluate(description, np.array([{GAINS!r}] * 3))
        except KeyboardInterrupt:
            print("interrupted", time.monotonic() - start < 3.0)
    """)
    assert out.stdout.strip() == "interrupted True", out.stderr
