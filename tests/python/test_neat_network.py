import json
import math
import os
import pickle
import struct
import subprocess
import sys

import numpy as np
import pytest

import quorlane as q

KINDS = {"input": 0, "bias": 1, "output": 2, "hidden": 3}
ACTIVATIONS = {"identity": 0, "tanh": 1, "sigmoid": 2, "relu": 3, "steep_sigmoid": 4}
JSON_KINDS = {"input": "Input", "bias": "Bias", "output": "Output", "hidden": "Hidden"}


def xor_like():
    return q.NeatNetwork.fully_connected(2, 1, [0.5, -0.5, 1.0])


def network(inputs, outputs, nodes, connections):
    """A network from its genes: nodes as (id, kind), connections as (innovation, from, to, weight[, enabled])."""
    text = {
        "inputs": inputs, "outputs": outputs,
        "nodes": [{"id": i, "kind": JSON_KINDS[k], "activation": "Tanh" if k in ("output", "hidden") else "Identity"}
                  for i, k in nodes],
        "connections": [{"innovation": c[0], "from": c[1], "to": c[2], "weight": c[3],
                         "enabled": c[4] if len(c) > 4 else True} for c in connections],
    }
    return q.neat_network(json.dumps(text))


# One input, the bias, one tanh output with a gene from itself: its value carries over steps.
def looped():
    return network(1, 1, [(0, "input"), (1, "bias"), (2, "output")],
                   [(0, 0, 2, 0.7), (1, 1, 2, -0.2), (2, 2, 2, 0.9)])


def test_fully_connected_shape_genes_and_texts():
    n = xor_like()
    assert (n.inputs, n.outputs, n.hidden(), n.enabled(), len(n)) == (2, 1, 0, 3, 3)
    assert repr(n) == "Network(inputs=2, outputs=1, hidden=0, enabled=3 of 3 connections)"
    assert [(g.id, g.kind, g.activation) for g in n.nodes()] == [
        (0, "input", "identity"), (1, "input", "identity"), (2, "bias", "identity"), (3, "output", "steep_sigmoid")]
    assert [(c.innovation, c.from_, c.to, c.weight, c.enabled) for c in n.connections()] == [
        (0, 0, 3, 0.5, True), (1, 1, 3, -0.5, True), (2, 2, 3, 1.0, True)]
    assert repr(n.nodes()[3]) == "NodeGene(id=3, kind='output', activation='steep_sigmoid')"
    assert repr(n.connections()[1]) == "ConnectionGene(innovation=1, from_=1, to=3, weight=-0.5, enabled=True)"
    assert (type(n).__name__, type(n).__module__) == ("Network", "quorlane.neat")
    two = q.NeatNetwork.fully_connected(1, 2, [1, 2, 3, 4])
    assert [(c.innovation, c.from_, c.to, c.weight) for c in two.connections()] == [
        (0, 0, 2, 1.0), (1, 1, 2, 2.0), (2, 0, 3, 3.0), (3, 1, 3, 4.0)]
    for cls in (q.NeatNetwork, q.NodeGene, q.ConnectionGene, q.FeedForward, q.Recurrent):
        with pytest.raises(TypeError):
            cls()


@pytest.mark.parametrize("args, error, message", [
    ((0, 1, []), ValueError, "inputs and outputs are 1 to 2^24, not 0 and 1"),
    ((1, 16777217, [0.0]), ValueError, "inputs and outputs are 1 to 2^24, not 1 and 16777217"),
    ((2, 2, [0.0] * 5), ValueError,
     "a network of 2 inputs and 2 outputs has 6 weights, a weight for each input and the bias, for each output, not 5"),
    ((1, 1, "ab"), TypeError, None),
    ((-1, 1, [0.0, 0.0]), None, None),
])
def test_fully_connected_refusals(args, error, message):
    with pytest.raises(error or (TypeError, OverflowError, ValueError)) as info:
        q.NeatNetwork.fully_connected(*args)
    if message is not None:
        assert str(info.value) == message


def hash_bytes(n):
    out = struct.pack("<IIQ", n.inputs, n.outputs, len(n.nodes()))
    for g in n.nodes():
        out += struct.pack("<IQQ", g.id, KINDS[g.kind], ACTIVATIONS[g.activation])
    out += struct.pack("<Q", len(n.connections()))
    for c in n.connections():
        out += struct.pack("<IIIdB", c.innovation, c.from_, c.to, c.weight, c.enabled)
    return out


def test_hash_against_bytes_with_hash_seed_zero():
    networks = [xor_like(), q.NeatNetwork.fully_connected(3, 2, [0.25 * i - 1 for i in range(8)]), looped(),
                network(1, 1, [(0, "input"), (1, "bias"), (2, "output"), (5, "hidden")],
                        [(0, 0, 5, -0.0, False), (4, 5, 2, 2.5)])]
    code = "import sys; [print(hash(bytes.fromhex(h))) for h in sys.argv[1:]]"
    env = dict(os.environ, PYTHONHASHSEED="0")
    out = subprocess.run([sys.executable, "-c", code, *[hash_bytes(n).hex() for n in networks]], env=env,
                         capture_output=True, text=True, check=True)
    assert [hash(n) for n in networks] == [int(line) for line in out.stdout.split()]


def test_equality_compares_genes_and_weight_patterns():
    a, b = xor_like(), xor_like()
    assert a == b and not (a != b) and hash(a) == hash(b) and a is not b
    assert a != q.NeatNetwork.fully_connected(2, 1, [0.5, -0.5, 1.5])
    genes = [(0, 0, 2, 0.0)]
    nodes = [(0, "input"), (1, "bias"), (2, "output")]
    assert network(1, 1, nodes, genes) != network(1, 1, nodes, [(0, 0, 2, -0.0)])
    assert network(1, 1, nodes, genes) != network(1, 1, nodes, [(0, 0, 2, 0.0, False)])
    assert network(1, 1, nodes, []) == network(1, 1, nodes, [])
    assert (a == 3) is False and a.__eq__(3) is NotImplemented
    with pytest.raises(TypeError):
        a < b
    assert {a: 1}[b] == 1


def test_pickling_and_neat_network():
    for n in (xor_like(), looped(), q.NeatNetwork.fully_connected(2, 2, [1e-300, -7.0, 3.5, 0.1, 2.0, -0.0])):
        function, arguments = n.__reduce__()
        assert function is q.neat_network and isinstance(arguments[0], str)
        back = pickle.loads(pickle.dumps(n))
        assert back == n and back is not n and hash(back) == hash(n)
    nan = q.NeatNetwork.fully_connected(1, 1, [1.0, math.nan])
    with pytest.raises(ValueError, match=r"^a network with the weight nan can't be pickled$"):
        pickle.dumps(nan)
    with pytest.raises(ValueError, match=r"^not a NEAT network: "):
        q.neat_network("{}")
    with pytest.raises(ValueError, match=r"^not a NEAT network: .* at line 1 column "):
        q.neat_network('{"inputs": [')
    with pytest.raises(TypeError):
        q.neat_network(5)


@pytest.mark.parametrize("nodes, connections, message", [
    ([(0, "input"), (2, "output"), (1, "bias")], [], "the node ids must ascend without repeats: 1 after 2"),
    ([(0, "input"), (1, "bias"), (1, "output")], [], "the node ids must ascend without repeats: 1 after 1"),
    ([(1, "bias"), (2, "output")], [], "the network has no node 0"),
    ([(0, "input"), (1, "bias"), (2, "output")], [(0, 0, 7, 1.0)], "the network has no node 7"),
])
def test_compile_refuses_broken_node_lists(nodes, connections, message):
    n = network(1, 1, nodes, connections)
    for compile_ in (n.feed_forward, n.recurrent):
        with pytest.raises(ValueError) as info:
            compile_()
        assert str(info.value) == message


def test_cycle_compiles_only_recurrent():
    n = network(1, 1, [(0, "input"), (1, "bias"), (2, "output"), (3, "hidden")],
                [(0, 0, 3, 1.0), (1, 3, 2, 1.0), (2, 2, 3, 0.5)])
    assert repr(n.recurrent()) == "Recurrent(inputs=1, outputs=1)"
    with pytest.raises(ValueError, match="^the enabled connections form a cycle: not a feed-forward network$"):
        n.feed_forward()
    # A disabled gene closes no cycle.
    off = network(1, 1, [(0, "input"), (1, "bias"), (2, "output")], [(0, 0, 2, 1.0), (1, 2, 2, 0.5, False)])
    assert off.feed_forward().activate([0.5])[0] == pytest.approx(math.tanh(0.5))


def steep(x):
    return 1 / (1 + math.exp(-4.9 * x))


def test_feed_forward_activation_values_and_shapes():
    f = xor_like().feed_forward()
    assert repr(f) == "FeedForward(inputs=2, outputs=1)" and (f.inputs, f.outputs) == (2, 1)
    points = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
    expected = [steep(0.5 * x - 0.5 * y + 1.0) for x, y in points]
    one = f.activate([0.0, 0.0])
    assert one.shape == (1,) and one.dtype == np.float64 and one[0] == pytest.approx(expected[0], rel=1e-12)
    many = f.activate(points)
    assert many.shape == (4, 1) and many[:, 0] == pytest.approx(expected, rel=1e-12)
    assert f.activate(np.zeros((0, 2))).shape == (0, 1)
    # Strided and integer inputs read their values.
    assert f.activate(np.arange(4.0)[::2])[0] == pytest.approx(steep(0.5 * 0 - 0.5 * 2 + 1), rel=1e-12)
    assert f.activate(points[:, ::-1].astype(int))[1, 0] == pytest.approx(expected[2], rel=1e-12)
    out = np.full(1, 7.0)
    assert f.activate(np.array([1.0, 0.0]), out=out) is out and out[0] == pytest.approx(expected[2], rel=1e-12)
    assert f.activate(np.array([1.0, 0.0]), out=None).shape == (1,)


def test_activate_refusals_write_nothing():
    f = xor_like().feed_forward()
    buffer = np.zeros(4)
    read_only = np.zeros(1)
    read_only.flags.writeable = False
    cases = [
        (([1.0, 2.0, 3.0],), ValueError, "the network has 2 inputs, not 3 input values"),
        ((np.zeros((4, 3)),), ValueError, "the network has 2 inputs, not 3 input values"),
        (([0.0, 0.0], np.zeros(2)), ValueError, "out has 2 values, but the network has 1 outputs"),
        ((np.zeros((4, 2)), np.zeros(1)), ValueError, "out is for a 1-D input: a 2-D input gets a new array"),
        ((np.zeros((2, 2, 2)),), ValueError, "the input is a 1-D or a 2-D array of numbers, not "),
        ((["a", "b"],), ValueError, "the input is a 1-D or a 2-D array of numbers, not ['a', 'b']"),
        (([0.0, 0.0], np.zeros(2)[::2]), ValueError, "out is a contiguous array"),
        (([0.0, 0.0], read_only), ValueError, "out is read-only"),
        (([0.0, 0.0], np.zeros(1, dtype=np.float32)), TypeError, None),
        (([0.0, 0.0], [0.0]), TypeError, None),
    ]
    for args, error, message in cases:
        with pytest.raises(error) as info:
            f.activate(*args)
        if message is not None:
            assert str(info.value).startswith(message)
    # An out that shares memory with the input is refused before anything is written.
    buffer[:] = [1.0, 2.0, 3.0, 4.0]
    with pytest.raises(ValueError, match="^out overlaps the input$"):
        f.activate(buffer[0:2], out=buffer[1:2])
    with pytest.raises(ValueError, match="^out overlaps the input$"):
        f.activate(buffer[0:4:2], out=buffer[2:3])
    assert list(buffer) == [1.0, 2.0, 3.0, 4.0]
    assert f.activate(buffer[0:2], out=buffer[2:3]) is not None and buffer[2] != 3.0


def test_recurrent_rows_are_steps_and_reset_starts_again():
    inputs = np.array([[0.3], [-1.0], [2.0]])
    rows = looped().recurrent()
    steps = looped().recurrent()
    together = rows.activate(inputs)
    apart = np.array([steps.activate(row) for row in inputs])
    assert together.shape == (3, 1) and np.array_equal(together, apart)
    assert len(set(together[:, 0])) == 3
    # The state carries on past the call, a failed call leaves it, and reset clears it.
    nxt = steps.activate([0.5])
    with pytest.raises(ValueError):
        rows.activate([0.5, 0.5])
    with pytest.raises(ValueError):
        rows.activate([0.5], out=np.zeros(2))
    assert np.array_equal(rows.activate([0.5]), nxt)
    rows.reset()
    assert rows.reset() is None
    assert np.array_equal(rows.activate(inputs), together)
