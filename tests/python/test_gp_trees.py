"""Primitive sets, trees and nodes from Python: texts, equality, hashing, pickling,
evaluation and the module's GP functions."""

import math
import os
import pickle
import struct
import subprocess
import sys

import numpy as np
import pytest

import quorlane as q
from gp_support import ALL_FUNCTIONS, UNIFORM, description, user_set
from thread_support import ticks_during

ARITH = q.regression_primitives(["add", "sub", "mul"], ["x"], UNIFORM)
TWO = q.regression_primitives(["add", "mul", "sin"], ["x", "y"])


def raises(call, kind, message, prefix=False, note=None):
    with pytest.raises(kind) as info:
        call()
    text = str(info.value)
    assert (text.startswith(message) if prefix else text == message), text
    if note is not None:
        assert getattr(info.value, "__notes__", []) == [note]


def tree_json_with(nodes):
    return '{"nodes":[' + ",".join(nodes) + "]}"


ARITH_D = description(ARITH, max_depth=3, depths=(1, 3))
TREE_OF_TWO = TWO.parse("x")

# Every message of the tree classes and the GP functions: (call, kind, text, prefix, note).
MESSAGES = [
    # primitive sets
    (lambda: ARITH.parse("add(x)"), ValueError, "invalid genome: ", True, None),
    (lambda: ARITH.parse(3), TypeError, "'int' object is not an instance of 'str'", False, "while processing 'text'"),
    (lambda: ARITH.parse(), TypeError, "PrimitiveSet.parse() missing 1 required positional argument: 'text'", False, None),
    (lambda: q.PrimitiveSet._from_json("{"), ValueError, "invalid primitive set: ", True, None),
    (lambda: q.PrimitiveSet(), TypeError, "cannot create 'quorlane._quorlane.PrimitiveSet' instances", False, None),
    # trees
    (lambda: q.Tree._from_json(ARITH._json()), TypeError,
     "Tree._from_json() missing 1 required positional argument: 'tree'", False, None),
    (lambda: q.Tree._from_json(1, "{}"), TypeError, "'int' object is not an instance of 'str'", False,
     "while processing 'set'"),
    (lambda: q.Tree._from_json("[", '{"nodes":[]}'), ValueError, "invalid primitive set: ", True, None),
    (lambda: q.Tree._from_json(ARITH._json(), "{"), ValueError, "invalid tree: ", True, None),
    (lambda: q.Tree._from_json(ARITH._json(), tree_json_with([])), ValueError,
     "invalid genome: a tree has at least 1 node", False, None),
    (lambda: q.Tree._from_json(ARITH._json(), tree_json_with(['{"Constant":{"ty":0,"value":null}}'])), ValueError,
     "invalid tree: ", True, None),
    (lambda: q.Tree._from_json(ARITH._json(), tree_json_with(['{"Primitive":9}'])), ValueError,
     "invalid genome: node 0 is primitive 9, which isn't in the set", False, None),
    (lambda: q.Tree._from_json(ARITH._json(), tree_json_with(['{"Primitive":3}', '{"Primitive":3}'])), ValueError,
     "invalid genome: nodes after the end of the tree, from 1", False, None),
    (lambda: q.Tree(), TypeError, "cannot create 'quorlane._quorlane.Tree' instances", False, None),
    (lambda: q.Node(), TypeError, "cannot create 'quorlane.gp.Node' instances", False, None),
    # evaluation
    (lambda: ARITH.parse("x").evaluate([1.0], {}), ValueError,
     "functions are for trees of your own primitives: quorlane evaluates its own, with evaluate(x)", False, None),
    (lambda: user_set().parse("x").evaluate([1.0]), ValueError,
     "a tree of your own primitives is evaluated with evaluate(x, functions), functions mapping each function's "
     "name to a callable", False, None),
    (lambda: ARITH.parse("x").evaluate(np.zeros((2, 3, 4))), ValueError,
     "x is a 2-D array, a point per row, or a 1-D array of one variable, not of shape [2, 3, 4]", False, None),
    (lambda: TREE_OF_TWO.evaluate(np.zeros((3, 1))), ValueError,
     "the tree's set has 2 variables, but x has 1 columns", False, None),
    (lambda: user_set().parse("x").evaluate([[1.0, 2.0]], [1]), ValueError,
     "functions is a mapping of each function's name to a callable", False, None),
    (lambda: user_set().parse("x").evaluate(np.zeros((1, 1, 1)), {}), ValueError,
     "x is a mapping of each terminal's name to its values, a 2-D array with a column per terminal, or a 1-D array "
     "of one terminal", False, None),
    (lambda: user_set().parse("x").evaluate(np.zeros((4, 3)), {}), ValueError,
     "the tree's set has 2 terminals, but x has 3 columns", False, None),
    (lambda: user_set().parse("g(x)").evaluate({"x": 1, "y": 2}, {"g": abs}), ValueError,
     "functions has no function `f`", False, None),
    (lambda: user_set().parse("x").evaluate({"x": 1}, {"f": max, "g": abs}), ValueError,
     "x has no value for the terminal `y`", False, None),
    # module functions
    (lambda: q.gp_check("{"), ValueError, "invalid setting `genome`: ", True, None),
    (lambda: q.gp_check('{"type": "real", "bounds": [[0, 1]]}'), ValueError, "not a Gp", False, None),
    (lambda: q.gp_check(description(ARITH, max_depth=2 ** 25)), ValueError, "invalid setting `Gp.max_depth`: ", True, None),
    (lambda: q.gp_check(description(ARITH, max_size=0)), ValueError, "invalid setting `Gp.max_size`: ", True, None),
    (lambda: q.gp_check(description(ARITH, depths=(3, 1))), ValueError, "invalid setting `Gp.init`: ", True, None),
    (lambda: q.gp_parse(ARITH_D, "add(add(add(add(x, x), x), x), x)"), ValueError,
     "invalid genome: depth 4, above max_depth, 3", False, None),
    (lambda: q.gp_parse(ARITH_D, "nope"), ValueError, "invalid genome: ", True, None),
    (lambda: q.gp_parse(ARITH_D, "x", text="x"), TypeError, "gp_parse() got multiple values for argument 'text'",
     False, None),
    (lambda: q.gp_parse(ARITH_D, "x", depth=1), TypeError, "gp_parse() got an unexpected keyword argument 'depth'",
     False, None),
    (lambda: q.gp_validate(ARITH_D, q.regression_primitives(["add", "sub", "mul"], ["x"], '{"type": "uniform", '
                                                            '"low": -1.0, "high": 2.0}').parse("x")),
     ValueError, "the tree is of another primitive set than the Gp's", False, None),
    (lambda: q.gp_validate(ARITH_D, ARITH.parse("add(add(add(add(x, x), x), x), x)")), ValueError,
     "invalid genome: depth 4, above max_depth, 3", False, None),
    (lambda: q.gp_validate(ARITH_D, "x"), TypeError, "'str' object is not an instance of 'Tree'", False,
     "while processing 'tree'"),
    (lambda: q.gp_random_genome(ARITH_D, -1), OverflowError, "", True, "while processing 'seed'"),
    (lambda: q.gp_ramped_half_and_half(ARITH_D, 16777217, 0), ValueError,
     "invalid setting `count`: must be at most 16777216 (2^24), got 16777217", False, None),
    (lambda: q.user_primitives(["real"], [("x", [], 0), ("f", [0, 1], 0)], [], 0), ValueError,
     "invalid setting `primitives`: no type 1", False, None),
    (lambda: q.user_primitives(["real"], [("x", [], 2)], [], 0), ValueError,
     "invalid setting `primitives`: no type 2", False, None),
    (lambda: q.user_primitives(["real"], [("x", [], 0)], [(1, UNIFORM)], 0), ValueError,
     "invalid setting `primitives`: no type 1", False, None),
    (lambda: q.user_primitives(["real"], [("x", [], 0)], [], 5), ValueError,
     "invalid setting `primitives`: no type 5", False, None),
    (lambda: q.user_primitives(["real"], [("x", [], 0)], [(0, '{"type": "uniform", "low": 2.0, "high": 1.0}')], 0),
     ValueError, "invalid setting `constants`: ", True, None),
    (lambda: q.user_primitives("real", [], [], 0), TypeError, "can't take a 'str' as a sequence", False,
     "while processing 'types'"),
    (lambda: q.regression_primitives(["add", "mod"], ["x"]), ValueError,
     'invalid setting `functions`: no function "mod"; the functions are add, sub, mul, div, aq, neg, inv, square, '
     "cube, sin, cos, exp, log, sqrt, tanh, abs, pdiv, plog, psqrt", False, None),
    (lambda: q.regression_primitives(["add"], ["x"], "{"), ValueError, "invalid setting `constants`: ", True, None),
    (lambda: q.regression_primitives(["add"], []), ValueError, "invalid setting `primitives`: ", True, None),
]


@pytest.mark.parametrize("case", range(len(MESSAGES)))
def test_messages(case):
    call, kind, text, prefix, note = MESSAGES[case]
    raises(call, kind, text, prefix, note)


def test_primitive_set_getters_and_repr():
    assert ARITH.functions == ["add", "sub", "mul"] and ARITH.terminals == ["x"] and ARITH.types == ["real"]
    assert ARITH.root_type == "real" and ARITH.constants == "Constants.uniform(-2.0, 2.0)"
    assert repr(ARITH) == "PrimitiveSet(functions=[add, sub, mul], terminals=[x], constants=Constants.uniform(-2.0, 2.0))"
    assert repr(TWO) == "PrimitiveSet(functions=[add, mul, sin], terminals=[x, y])" and TWO.constants is None
    texts = {'{"type": "integers", "low": -5, "high": 5}': "Constants.integers(-5, 5)",
             '{"type": "choice", "values": [0.5, 2.0]}': "Constants.choice([0.5, 2.0])",
             '{"type": "normal", "mean": 0.0, "deviation": 1e-5}': "Constants.normal(0.0, 1e-5)"}
    for text, shown in texts.items():
        assert q.regression_primitives(["add"], ["x"], text).constants == shown
    # A user set shows its types, every one, used or not; a set of functions only has no terminals.
    user = q.user_primitives(["num", "flag"], [("f", [0], 0), ("g", [0, 0], 0)], [(0, UNIFORM)], 0)
    assert user.terminals == [] and user.types == ["num", "flag"]
    assert repr(user) == ("PrimitiveSet(types=[num, flag], functions=[f, g], terminals=[], "
                          "constants=Constants.uniform(-2.0, 2.0))")


def test_primitive_set_equality_and_ordering():
    tree = ARITH.parse("x")
    assert tree.primitives == tree.primitives and ARITH == q.regression_primitives(["add", "sub", "mul"], ["x"], UNIFORM)
    assert (ARITH == 3) is False and (ARITH != 3) is True
    with pytest.raises(TypeError):
        ARITH < ARITH
    # Same names, different types: equal hashes, unequal sets.
    a = q.user_primitives(["a"], [("f", [0], 0), ("x", [], 0)], [], 0)
    b = q.user_primitives(["b"], [("f", [0], 0), ("x", [], 0)], [], 0)
    assert hash(a) == hash(b) and a != b
    assert q.PrimitiveSet._from_json(ARITH._json()) == ARITH


def test_tree_texts_nodes_and_depth():
    t = ARITH.parse("add(mul(x, x), 0.5)")
    assert t.display() == str(t) == "add(mul(x, x), 0.5)" and repr(t) == "Tree('add(mul(x, x), 0.5)')"
    assert len(t) == 5 and t.depth == 2
    assert repr(ARITH.parse("add(x, 1.0)")) == "Tree('add(x, 1.0)')"
    x = ARITH.parse("x")
    assert (str(x), x.depth, len(x)) == ("x", 0, 1)
    assert repr(x.nodes()[0]) == "Node(kind='terminal', name='x', arity=0, type='real')"
    [f, *_] = t.nodes()
    assert (f.kind, f.name, f.arity, f.type, f.value) == ("function", "add", 2, "real", None)
    wide = q.regression_primitives(["add"], ["x"], '{"type": "uniform", "low": -1e30, "high": 1e30}')
    one = wide.parse("1")
    assert str(one) == "1.0"
    [c] = one.nodes()
    assert (c.kind, c.name, c.arity, c.value) == ("constant", "1.0", 0, 1.0)
    assert str(wide.parse("1e20")) == "1e20" and str(wide.parse("0.00001")) == "1e-5"
    zero, negative = wide.parse("0.0"), wide.parse("-0.0")
    assert (str(zero), str(negative)) == ("0.0", "-0.0") and zero != negative
    assert type(q.Node).__module__ if False else q.Node.__module__ == "quorlane.gp"


def test_tree_equality_across_sets():
    t = ARITH.parse("add(x, 0.5)")
    back = q.Tree._from_json(ARITH._json(), t._json())
    assert back == t and hash(back) == hash(t) and back.primitives == t.primitives
    other = q.regression_primitives(["add", "sub", "mul"], ["x"], '{"type": "uniform", "low": -3.0, "high": 3.0}')
    u = other.parse("add(x, 0.5)")
    assert u != t and hash(u) == hash(t)
    assert (t == "add(x, 0.5)") is False and t != 1
    with pytest.raises(TypeError):
        t < t
    assert t._json() == '{"nodes":[{"Primitive":0},{"Primitive":3},{"Constant":{"ty":0,"value":0.5}}]}'


def sequence_bytes_of_tree(tree, primitive_index):
    out = struct.pack("<Q", len(tree))
    for node in tree.nodes():
        if node.kind == "constant":
            out += b"\x01" + struct.pack("<H", 0) + struct.pack("<d", node.value)
        else:
            out += b"\x00" + struct.pack("<I", primitive_index[node.name])
    return out


def sequence_bytes_of_set(primitives):
    out = b""
    for names in (primitives.functions, primitives.terminals):
        out += struct.pack("<Q", len(names))
        for name in names:
            out += name.encode() + b"\xff"
    return out


def test_hash_oracle_with_hash_seed_zero():
    index = {name: i for i, name in enumerate(ARITH.functions + ARITH.terminals)}
    trees = [ARITH.parse(text) for text in ("x", "add(x, 0.5)", "mul(sub(x, -1.25), add(x, x))")]
    sets = [ARITH, TWO, q.user_primitives(["n"], [("é", [0], 0), ("ü", [], 0)], [], 0)]
    blobs = [sequence_bytes_of_tree(t, index) for t in trees] + [sequence_bytes_of_set(s) for s in sets]
    code = "import sys; [print(hash(bytes.fromhex(h))) for h in sys.argv[1:]]"
    env = dict(os.environ, PYTHONHASHSEED="0")
    out = subprocess.run([sys.executable, "-c", code, *[b.hex() for b in blobs]], env=env, capture_output=True,
                         text=True, check=True)
    expected = [int(line) for line in out.stdout.split()]
    assert [hash(o) for o in trees + sets] == expected


def test_pickle_round_trips():
    for s in (ARITH, TWO, user_set()):
        function, arguments = s.__reduce__()
        assert function == q.PrimitiveSet._from_json and arguments == (s._json(),)
        back = pickle.loads(pickle.dumps(s))
        assert back == s and back is not s
    for t in (ARITH.parse("add(mul(x, x), 0.5)"), TWO.parse("sin(y)"), user_set().parse("f(g(x), y)")):
        function, arguments = t.__reduce__()
        assert function == q.Tree._from_json and arguments == (t.primitives._json(), t._json())
        back = pickle.loads(pickle.dumps(t))
        assert back == t and hash(back) == hash(t) and str(back) == str(t)


def test_gp_functions():
    d = description(ARITH, max_depth=6, depths=(2, 4))
    assert q.gp_check(d) is None
    assert q.gp_random_genome(d, 7) == q.gp_random_genome(d, 7)
    assert q.gp_ramped_half_and_half(d, 0, 1) == []
    trees = q.gp_ramped_half_and_half(d, 6, 3)
    assert [t.depth for t in trees[:3]] == [2, 3, 4]
    # Full trees have every leaf at the depth: 2^(d+1) - 1 nodes of the binary functions.
    assert [len(t) for t in trees[:3]] == [7, 15, 31]
    assert all(t.depth <= d for t, d in zip(trees[3:], (2, 3, 4)))
    assert len(set(trees)) == 6
    parsed = q.gp_parse(d, "add(x, 0.5)")
    assert parsed == ARITH.parse("add(x, 0.5)")
    assert q.gp_validate(d, q.regression_primitives(["add", "sub", "mul"], ["x"], UNIFORM).parse("x")) is None
    # A set that makes only one tree: the duplicates are kept after the retries.
    only = q.user_primitives(["n"], [("x", [], 0)], [], 0)
    assert q.gp_ramped_half_and_half(description(only, depths=(0, 0)), 3, 0) == [only.parse("x")] * 3
    # A root type without terminals still reaches its least depth.
    deep = q.user_primitives(["r", "n"], [("f", [1], 0), ("x", [], 1)], [], 0)
    assert str(q.gp_random_genome(description(deep, depths=(0, 0)), 1)) == "f(x)"
    assert q.regression_primitives(["add", "mul"], ["x", "y"]).functions == ["add", "mul"]


def python_value(name, args):
    """The primitives as the library defines them, on float64 columns."""
    sin, cos, exp, log, tanh = (lambda a, f=f: q.portable_math(f, a) for f in ("sin", "cos", "exp", "log", "tanh"))
    a = args[0] if args else None
    b = args[1] if len(args) > 1 else None
    table = {
        "add": lambda: a + b, "sub": lambda: a - b, "mul": lambda: a * b, "div": lambda: a / b,
        "aq": lambda: a / np.sqrt(b * b + 1.0), "neg": lambda: -a, "inv": lambda: 1.0 / a,
        "square": lambda: a * a, "cube": lambda: (a * a) * a, "sin": lambda: sin(a), "cos": lambda: cos(a),
        "exp": lambda: exp(a), "log": lambda: log(a), "sqrt": lambda: np.sqrt(a), "tanh": lambda: tanh(a),
        "abs": lambda: np.abs(a), "pdiv": lambda: np.where(b == 0.0, 1.0, a / np.where(b == 0.0, 1.0, b)),
        "plog": lambda: np.where(a == 0.0, 0.0, log(np.abs(a))), "psqrt": lambda: np.sqrt(np.abs(a)),
    }
    return table[name]()


def recursive_evaluate(tree, columns):
    nodes = tree.nodes()
    position = 0

    def walk():
        nonlocal position
        node = nodes[position]
        position += 1
        if node.kind == "constant":
            return np.full(len(columns["x"]), node.value)
        if node.kind == "terminal":
            return columns[node.name].copy()
        return python_value(node.name, [walk() for _ in range(node.arity)])

    return walk()


def same_bits(a, b):
    return a.shape == b.shape and all((math.isnan(u) and math.isnan(v)) or np.float64(u).tobytes() ==
                                      np.float64(v).tobytes() for u, v in zip(a, b))


def test_evaluate_matches_a_recursive_evaluator():
    primitives = q.regression_primitives(ALL_FUNCTIONS, ["x", "y"], UNIFORM)
    trees = q.gp_ramped_half_and_half(description(primitives, depths=(1, 5)), 150, 11)
    rng = np.random.default_rng(5)
    x = rng.uniform(-3, 3, size=(40, 2))
    x[0] = [0.0, 0.0]
    columns = {"x": x[:, 0].copy(), "y": x[:, 1].copy()}
    used = set()
    with np.errstate(all="ignore"):
        for tree in trees:
            used.update(n.name for n in tree.nodes() if n.kind == "function")
            assert primitives.parse(tree.display()) == tree
            assert q.Tree._from_json(primitives._json(), tree._json()) == tree
            got = tree.evaluate(x)
            assert got.dtype == np.float64 and same_bits(got, recursive_evaluate(tree, columns)), str(tree)
    assert used == set(ALL_FUNCTIONS)


def test_evaluate_edges():
    x = np.linspace(-1, 1, 7)
    assert np.array_equal(ARITH.parse("x").evaluate(x), x)
    assert np.array_equal(ARITH.parse("0.5").evaluate(x), np.full(7, 0.5))
    assert ARITH.parse("add(x, x)").evaluate(np.zeros((0, 1))).shape == (0,)
    assert np.array_equal(ARITH.parse("x").evaluate(np.arange(6).reshape(3, 2)), [0.0, 2.0, 4.0])
    assert np.array_equal(ARITH.parse("mul(x, x)").evaluate([1, 2, 3]), [1.0, 4.0, 9.0])
    boolean = q.BooleanProblem("even_parity", 2).primitives()
    out = boolean.parse("and(d0, nor(d1, d1))").evaluate([[0.5, 0.0], [1.0, 1.0], [0.0, 0.0]])
    assert out.dtype == np.bool_ and out.tolist() == [True, False, False]
    assert boolean.parse("d1").evaluate(np.array([[0.0, 0.5], [1.0, 0.0]])).tolist() == [True, False]


def test_user_mode_calls_once_per_node_in_reverse_prefix_order():
    calls = []

    def f(a, b):
        calls.append(("f", a, b))
        return a + b

    def g(a):
        calls.append(("g", a))
        return a * 10

    t = user_set().parse("f(g(x), f(y, g(y)))")
    columns = np.array([[1.0, 2.0], [3.0, 4.0]])
    out = t.evaluate(columns, {"f": f, "g": g})
    assert [c[0] for c in calls] == ["g", "f", "g", "f"]
    assert np.array_equal(calls[0][1], [2.0, 4.0])  # g(y) first: the last subtree
    assert np.array_equal(out, [10 + 2 + 20, 30 + 4 + 40])
    calls.clear()
    out = user_set().parse("f(g(x), y)").evaluate({"x": 1, "y": 2}, {"f": f, "g": g})
    assert out == 12 and [c[0] for c in calls] == ["g", "f"] and calls[1][1:] == (10, 2)
    marker = object()
    assert user_set().parse("x").evaluate({"x": marker, "y": 0}, {"f": f, "g": g}) is marker
    one = user_set().parse("f(x, y)").evaluate(np.array([1.0, 2.0]).reshape(1, 2), {"f": f, "g": g})
    assert one.tolist() == [3.0]

    def boom(a):
        raise KeyError("boom")

    with pytest.raises(KeyError):
        user_set().parse("g(x)").evaluate({"x": 1, "y": 2}, {"f": f, "g": boom})


def test_another_thread_runs_during_evaluation_and_generation():
    primitives = q.regression_primitives(["add", "mul", "sin"], ["x"])
    tree = primitives.parse("sin(" * 60 + "add(x, x)" + ")" * 60)
    x = np.linspace(0, 1, 300_000)
    assert ticks_during(lambda: tree.evaluate(x)) >= 2
    d = description(primitives, max_depth=10, max_size=2000, depths=(6, 8))
    assert ticks_during(lambda: q.gp_ramped_half_and_half(d, 3000, 1)) >= 2
