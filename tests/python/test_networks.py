"""Fixed-topology networks and policies from Python: shapes and weight counts, refusals with
their exact messages, forward passes against an independent pure-Python computation (same
sums in the same order, bit for bit), the Elman context across rows, policy reprs, and the
interpreter lock released during `forward`."""

import json
import math
import struct

import numpy as np
import pytest

import quorlane as q
from thread_support import ticks_during


def mlp(layers, bias=True, activation="tanh", output_activation="identity"):
    return json.dumps({"type": "mlp", "layers": layers, "activation": activation,
                       "output_activation": output_activation, "bias": bias})


def elman(inputs, hidden, outputs, bias=True, activation="tanh", output_activation="sigmoid"):
    return json.dumps({"type": "elman", "inputs": inputs, "hidden": hidden, "outputs": outputs,
                       "activation": activation, "output_activation": output_activation, "bias": bias})


# ---- An independent computation --------------------------------------------------------------

def portable(name, x):
    return float(q.portable_math(name, np.array([x]))[0])


def act(name, x):
    if name == "identity":
        return x
    if name == "tanh":
        return portable("tanh", x)
    if name == "sigmoid":
        return 1.0 / (1.0 + portable("exp", -x))
    if name == "relu":
        return 0.0 if 0.0 > x else x
    return 1.0 / (1.0 + portable("exp", x * -4.9))


def oracle_mlp(d, w, x):
    b = 1 if d["bias"] else 0
    at = 0
    source = list(x)
    layers = d["layers"]
    for i in range(len(layers) - 1):
        n, m = layers[i], layers[i + 1]
        f = d["output_activation"] if i == len(layers) - 2 else d["activation"]
        target = []
        for k in range(m):
            s = 0.0
            for j in range(n):
                s = s + w[at + k * (n + b) + j] * source[j]
            if b:
                s = s + w[at + k * (n + b) + n]
            target.append(act(f, s))
        at += m * (n + b)
        source = target
    return source


def oracle_elman(d, w, rows):
    b = 1 if d["bias"] else 0
    ni, nh, no = d["inputs"], d["hidden"], d["outputs"]
    g = ni + nh + b
    context = [0.0] * nh
    out = []
    for x in rows:
        new = []
        for k in range(nh):
            s = 0.0
            for j in range(ni):
                s = s + w[k * g + j] * x[j]
            for j in range(nh):
                s = s + w[k * g + ni + j] * context[j]
            if b:
                s = s + w[k * g + ni + nh]
            new.append(act(d["activation"], s))
        v = nh * g
        y = []
        for o in range(no):
            s = 0.0
            for j in range(nh):
                s = s + w[v + o * (nh + b) + j] * new[j]
            if b:
                s = s + w[v + o * (nh + b) + nh]
            y.append(act(d["output_activation"], s))
        context = new
        out.append(y)
    return out


def bits(values):
    return [struct.pack("<d", v) for v in values]


# ---- Shapes and refusals ----------------------------------------------------------------------

@pytest.mark.parametrize("description, shape", [
    (mlp([4, 1]), (4, 1, 5)),
    (mlp([4, 1], bias=False), (4, 1, 4)),
    (mlp([6, 10, 1]), (6, 1, 81)),
    (elman(6, 5, 1), (6, 1, 66)),
    (elman(6, 5, 1, bias=False), (6, 1, 60)),
])
def test_shapes_and_weight_counts(description, shape):
    n = q.Network(description)
    assert (n.inputs, n.outputs, n.parameters) == shape


LIMIT = "the network must have at most 16777216 (2^24) weights"


@pytest.mark.parametrize("description, message", [
    ('{"type": "mlp"}', "invalid network `.`: missing field `layers`"),
    ('{"type": "gru"}', "invalid network `type`: unknown variant `gru`, expected `mlp` or `elman` at line 1 column 14"),
    ('{"type": "mlp", "layers": [1, 2', "invalid network `layers`: EOF while parsing a list at line 1 column 31"),
    ('{"type": "mlp", "layers": [1, 2], "layers": [3]}', "invalid network `.`: duplicate field `layers`"),
    ('{"type": "mlp", "layers": [4, 1], "activation": "tanh", "output_activation": "identity", "bias": true, '
     '"hidden": 2}',
     "invalid network `.`: unknown field `hidden`, expected one of `layers`, `activation`, `output_activation`, "
     "`bias`"),
    (mlp([4, 1], activation="swish"),
     "invalid network `.`: unknown variant `swish`, expected one of `identity`, `tanh`, `sigmoid`, `relu`, "
     "`steep_sigmoid`"),
    (mlp([4, 1]) + " {}", f"invalid network `.`: trailing characters at line 1 column {len(mlp([4, 1])) + 2}"),
    (mlp([4]), "invalid setting `layers`: must have an input and an output layer, got 1 layers"),
    (mlp([]), "invalid setting `layers`: must have an input and an output layer, got 0 layers"),
    (mlp([4, 0]), "invalid setting `layers`: must be at least 1, got 0"),
    (mlp([16777217, 1]), "invalid setting `layers`: must be at most 16777216 (2^24), got 16777217"),
    # Exactly 2^24 weights, but the bias weights count whether or not they are used.
    (mlp([16777216, 1], bias=False), "invalid setting `layers`: " + LIMIT),
    (elman(0, 1, 1), "invalid setting `inputs`: must be at least 1, got 0"),
    (elman(1, 4096, 1, bias=False), "invalid setting `layers`: " + LIMIT),
])
def test_descriptions_refused(description, message):
    with pytest.raises(ValueError) as e:
        q.Network(description)
    assert str(e.value) == message


def test_argument_kinds():
    n = q.Network(mlp([4, 1]))
    with pytest.raises(TypeError):
        q.Network(b"{}")
    with pytest.raises(TypeError):
        n.forward(np.zeros(5), np.zeros(4))           # one-dimensional inputs
    with pytest.raises(TypeError):
        n.forward(np.zeros(5, dtype=np.float32), np.zeros((1, 4)))
    with pytest.raises(TypeError):
        n.policy([0.0] * 5)
    with pytest.raises(TypeError):
        q.Policy()


@pytest.mark.parametrize("call, message", [
    (lambda n: n.forward(np.zeros(5), np.zeros((10, 3))), "the network has 4 inputs, but the rows have 3 values"),
    # The rows are checked before the weights.
    (lambda n: n.forward(np.zeros(4), np.zeros((10, 3))), "the network has 4 inputs, but the rows have 3 values"),
    (lambda n: n.forward(np.zeros(4), np.zeros((10, 4))), "the network has 5 weights, not 4"),
    (lambda n: n.forward(np.zeros(6), np.zeros((0, 4))), "the network has 5 weights, not 6"),
    (lambda n: n.policy(np.zeros(4)), "the network has 5 weights, not 4"),
    (lambda n: n.policy(weights=np.zeros(6)), "the network has 5 weights, not 6"),
])
def test_wrong_sizes(call, message):
    with pytest.raises(ValueError) as e:
        call(q.Network(mlp([4, 1])))
    assert str(e.value) == message


# ---- Forward passes ---------------------------------------------------------------------------

@pytest.mark.parametrize("layers, bias, activation, output_activation", [
    ([4, 1], True, "tanh", "identity"),
    ([3, 5, 2], False, "sigmoid", "tanh"),
    ([2, 6, 4, 3], True, "relu", "steep_sigmoid"),
    ([5, 3, 1], True, "steep_sigmoid", "relu"),
])
def test_mlp_forward_equals_the_python_sums(layers, bias, activation, output_activation):
    d = json.loads(mlp(layers, bias, activation, output_activation))
    n = q.Network(json.dumps(d))
    rng = np.random.default_rng(len(layers) * 10 + bias)
    w = rng.normal(0.0, 1.5, n.parameters)
    x = rng.normal(0.0, 2.0, (12, layers[0]))
    out = n.forward(w, x)
    assert out.shape == (12, layers[-1]) and out.dtype == np.float64 and out.flags.c_contiguous
    for row, got in zip(x, out):
        assert bits(got) == bits(oracle_mlp(d, list(w), list(row)))
    assert n.forward(w, np.zeros((0, layers[0]))).shape == (0, layers[-1])


def test_strided_arrays_read_in_logical_order():
    n = q.Network(mlp([3, 4, 2], activation="sigmoid"))
    rng = np.random.default_rng(5)
    w = rng.normal(size=2 * n.parameters)[::2]
    x = rng.normal(size=(6, 8))[::-2, 1:7:2]  # negative and column strides
    assert not w.flags.c_contiguous and not x.flags.c_contiguous
    assert bits(n.forward(w, x).ravel()) == bits(n.forward(w.copy(), x.copy()).ravel())


@pytest.mark.parametrize("bias", [True, False])
def test_elman_rows_carry_the_context(bias):
    d = json.loads(elman(3, 4, 2, bias, activation="tanh", output_activation="identity"))
    n = q.Network(json.dumps(d))
    rng = np.random.default_rng(2)
    w = rng.normal(0.0, 0.8, n.parameters)
    x = rng.normal(size=(5, 3))
    out = n.forward(w, x)
    expected = oracle_elman(d, list(w), [list(r) for r in x])
    assert [bits(r) for r in out] == [bits(r) for r in expected]
    # The same row three times: the first equals a one-row call, the others see the context.
    same = n.forward(w, np.repeat(x[:1], 3, axis=0))
    one = n.forward(w, x[:1])
    assert bits(same[0]) == bits(one[0])
    assert not np.array_equal(same[1], same[0]) and not np.array_equal(same[2], same[1])
    # Every call starts from a zero context: a second call repeats the first.
    assert bits(n.forward(w, x).ravel()) == bits(out.ravel())


def test_activation_edges():
    # One input, weight 1, no bias: the output is the activation of the input.
    def through(f, x):
        n = q.Network(mlp([1, 1], bias=False, activation="identity", output_activation=f))
        return n.forward(np.ones(1), np.array([[x]]))[0, 0]
    assert through("tanh", 25.0) == 1.0 and through("tanh", -25.0) == -1.0
    assert through("relu", -3.0) == 0.0 and through("relu", 2.5) == 2.5
    assert through("sigmoid", 0.0) == 0.5 and through("steep_sigmoid", 0.0) == 0.5
    for f in ("identity", "tanh", "sigmoid", "relu", "steep_sigmoid"):
        assert math.isnan(through(f, math.nan))
    # A sum starts at 0.0, so -0.0 comes out of relu as 0.0 through a network.
    assert math.copysign(1.0, through("relu", -0.0)) == 1.0


def test_forward_releases_the_interpreter_lock():
    n = q.Network(mlp([64, 64, 64, 1]))
    w = np.full(n.parameters, 0.01)
    x = np.ones((6000, 64))
    assert ticks_during(lambda: n.forward(w, x)) >= 2


# ---- Policies ---------------------------------------------------------------------------------

def fully_connected(inputs, outputs):
    return q.NeatNetwork.fully_connected(inputs, outputs, [0.5] * (outputs * (inputs + 1)))


@pytest.mark.parametrize("make, text, shape", [
    (lambda: q.Network(mlp([4, 1])).policy(np.zeros(5)), "<policy of an Mlp of 5 weights>", (4, 1)),
    (lambda: q.Network(elman(6, 5, 1, bias=False)).policy(np.zeros(60)), "<policy of an Elman of 60 weights>",
     (6, 1)),
    (lambda: fully_connected(3, 2).feed_forward().policy(scale=2.5, offset=-1.0),
     "<policy of a feed-forward NEAT network, actions 2.5 × output + -1>", (3, 2)),
    (lambda: fully_connected(2, 1).recurrent().policy(),
     "<policy of a recurrent NEAT network, actions 1 × output + 0>", (2, 1)),
    (lambda: fully_connected(2, 1).recurrent().policy(scale=3, offset=0.0001),
     "<policy of a recurrent NEAT network, actions 3 × output + 0.0001>", (2, 1)),
    (lambda: fully_connected(2, 1).feed_forward().policy(offset=-0.0),
     "<policy of a feed-forward NEAT network, actions 1 × output + -0>", (2, 1)),
])
def test_policy_reprs_and_counts(make, text, shape):
    p = make()
    assert type(p) is q.Policy
    assert repr(p) == text
    assert (p.inputs, p.outputs) == shape


@pytest.mark.parametrize("kwargs, message", [
    ({"scale": math.inf}, "scale and offset are finite numbers, not inf and 0"),
    ({"offset": math.nan}, "scale and offset are finite numbers, not 1 and NaN"),
    ({"scale": -math.inf, "offset": 2.5}, "scale and offset are finite numbers, not -inf and 2.5"),
])
@pytest.mark.parametrize("kind", ["feed_forward", "recurrent"])
def test_neat_policy_arguments(kind, kwargs, message):
    evaluator = getattr(fully_connected(2, 1), kind)()
    with pytest.raises(ValueError) as e:
        evaluator.policy(**kwargs)
    assert str(e.value) == message
    with pytest.raises(TypeError):
        evaluator.policy(2.0)
    with pytest.raises(TypeError):
        evaluator.policy(scale="2")
    with pytest.raises(TypeError):
        evaluator.policy(shift=1.0)


def test_policy_texts():
    assert q.Network.__text_signature__ == "(description)"
    assert q.Network.forward.__text_signature__ == "($self, weights, inputs)"
    assert q.Network.policy.__text_signature__ == "($self, weights)"
    assert q.Network.parameters.__doc__ == "The number of weights."
    assert q.Policy.__module__ == "quorlane._quorlane"
    assert q.Policy.inputs.__doc__ == "The number of inputs: what the policy observes."
    assert q.Policy.outputs.__doc__ == "The number of outputs: its actions."
    for cls in (q.FeedForward, q.Recurrent):
        assert cls.policy.__text_signature__ == "($self, *, scale=1.0, offset=0.0)"
    assert q.Recurrent.policy.__doc__.endswith("Each episode\nstarts from a reset network.")
