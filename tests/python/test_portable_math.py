"""portable_math: the library's elementary functions over arrays, bit for bit."""

import numpy as np
import pytest

import quorlane as ql

ONE_ARGUMENT = [
    "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh",
    "exp", "exp2", "expm1", "log", "log2", "log10", "log1p", "cbrt",
]
TWO_ARGUMENTS = ["pow", "atan2", "hypot"]


def read_vectors(vectors_dir, name, arguments):
    """The argument columns and the expected results of a known-answer file, as float64."""
    rows = [
        line.split("\t")
        for line in (vectors_dir / "math" / f"{name}.tsv").read_text().splitlines()
        if line and not line.startswith("#")
    ]
    columns = [np.array([int(row[i], 16) for row in rows], dtype=np.uint64).view(np.float64)
               for i in range(arguments + 1)]
    return columns[:-1], columns[-1]


def assert_same_bits(got, expected):
    nan = np.isnan(expected)
    assert np.array_equal(np.isnan(got), nan)
    mismatched = np.flatnonzero(got[~nan].view(np.uint64) != expected[~nan].view(np.uint64))
    assert mismatched.size == 0, f"{mismatched.size} results differ, first at {mismatched[:5]}"


@pytest.mark.parametrize("name", ONE_ARGUMENT)
def test_one_argument_functions_match_the_known_answers(vectors_dir, name):
    (a,), expected = read_vectors(vectors_dir, name, 1)
    result = ql.portable_math(name, a)
    assert result.dtype == np.float64 and result.shape == a.shape
    assert_same_bits(result, expected)


@pytest.mark.parametrize("name", TWO_ARGUMENTS)
def test_two_argument_functions_match_the_known_answers(vectors_dir, name):
    (a, b), expected = read_vectors(vectors_dir, name, 2)
    assert_same_bits(ql.portable_math(name, a, b), expected)


def test_atan2_takes_the_ordinate_first():
    assert ql.portable_math("atan2", np.array([1.0]), np.array([0.0]))[0] == 1.5707963267948966
    assert ql.portable_math("atan2", np.array([0.0]), np.array([-1.0]))[0] == 3.141592653589793


@pytest.mark.parametrize(
    "name, x, expected",
    [
        ("tanh", [30.0, -30.0, 21.0], [1.0, -1.0, 1.0]),
        ("sinh", [1e-300, -0.0], [1e-300, -0.0]),
        ("cosh", [0.0, -np.inf], [1.0, np.inf]),
        ("exp", [1.0, np.inf, -np.inf], [2.7182818284590455, np.inf, 0.0]),
        ("log", [-np.inf, -1.0, 0.0, np.inf], [np.nan, np.nan, -np.inf, np.inf]),
        ("cbrt", [27.0, -8.0, -0.0], [3.0, -2.0, -0.0]),
    ],
)
def test_special_values(name, x, expected):
    assert_same_bits(ql.portable_math(name, np.array(x)), np.array(expected))


def test_hypot_special_values():
    a = np.array([np.inf, np.nan, 3.0, 1e300, 1e-300])
    b = np.array([np.nan, np.inf, 4.0, 1e300, 1e-300])
    assert_same_bits(ql.portable_math("hypot", a, b),
                     np.array([np.inf, np.inf, 5.0, 1.4142135623730952e300, 1.414213562373095e-300]))


def test_nan_arguments_pass_through():
    payload = np.array([0x7FF8000000000123, 0xFFF8000000000000], dtype=np.uint64).view(np.float64)
    # exp and expm1 return a NaN argument with its bits; every function gives NaN for it
    assert np.array_equal(ql.portable_math("exp", payload).view(np.uint64), payload.view(np.uint64))
    assert np.array_equal(ql.portable_math("expm1", payload).view(np.uint64), payload.view(np.uint64))
    for name in ONE_ARGUMENT:
        assert np.isnan(ql.portable_math(name, payload)).all(), name


def test_strided_and_empty_arrays():
    base = np.linspace(-3.0, 3.0, 21)
    # A buffer read from an odd offset gives an unaligned array.
    unaligned = np.frombuffer(b"\0" + base.tobytes(), dtype=np.float64, offset=1)
    assert not unaligned.flags.aligned
    for view in (base[::2], base[::-1], base.reshape(3, 7)[:, 1], unaligned):
        assert_same_bits(ql.portable_math("sin", view), ql.portable_math("sin", np.ascontiguousarray(view)))
    assert_same_bits(ql.portable_math("pow", base[::3], base[1::3]),
                     ql.portable_math("pow", base[::3].copy(), base[1::3].copy()))
    for result in (ql.portable_math("sin", np.array([])), ql.portable_math("atan2", np.array([]), np.array([]))):
        assert result.dtype == np.float64 and result.shape == (0,)
    same = np.array([2.0, 3.0])
    assert list(ql.portable_math("pow", same, same)) == [4.0, 27.0]


def test_one_argument_functions_ignore_b():
    a = np.array([0.0, 1.0])
    for b in (np.array([5.0, 6.0, 7.0]), np.array([]), None):
        assert list(ql.portable_math("exp", a, b)) == [1.0, 2.7182818284590455]


@pytest.mark.parametrize(
    "args, message",
    [
        (("sqrt", np.zeros(2)), "quorlane.math has no function sqrt"),
        (("SIN", np.zeros(2)), "quorlane.math has no function SIN"),
        (("nope", np.zeros(2)), "quorlane.math has no function nope"),  # before the missing b
        (("pow", np.zeros(2)), "pow takes two arguments"),
        (("atan2", np.zeros(2), None), "atan2 takes two arguments"),
        (("hypot", np.zeros(3), np.zeros(4)), "the arguments have different lengths"),
    ],
)
def test_value_errors(args, message):
    with pytest.raises(ValueError) as info:
        ql.portable_math(*args)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "args, parameter",
    [
        (("sin", [1.0, 2.0]), "a"),
        (("sin", np.zeros(2, dtype=np.float32)), "a"),
        (("sin", np.zeros((2, 2))), "a"),
        (("sin", np.zeros(2, dtype=np.int64)), "a"),
        (("pow", np.zeros(2), np.zeros((2, 1))), "b"),
        (("nope", [1.0]), "a"),  # arguments are converted before the name is looked up
        ((1, np.zeros(2)), "function"),
    ],
)
def test_type_errors_name_the_parameter(args, parameter):
    with pytest.raises(TypeError) as info:
        ql.portable_math(*args)
    assert f"while processing '{parameter}'" in info.value.__notes__


@pytest.mark.parametrize("name", ["exp", "log", "log2", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh",
                                  "tanh", "exp2", "expm1", "log10", "log1p", "cbrt"])
def test_whole_arrays_give_the_bits_of_single_values(name):
    # A one-element array is computed by the scalar routine; a long one in vector lanes.
    rng = np.random.default_rng(54)
    values = np.concatenate([rng.uniform(-40.0, 40.0, 300), rng.uniform(0.0, 3.0, 300), rng.uniform(-1.0, 1.0, 300),
                             rng.integers(0, 2**64, 300, dtype=np.uint64).view(np.float64),
                             [np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, 1.5707963267948966, 1e22]])
    strided = np.repeat(values, 2)[::2]
    single = np.array([ql.portable_math(name, values[i:i + 1])[0] for i in range(values.size)])
    for array in (values, strided):
        assert np.array_equal(ql.portable_math(name, array).view(np.uint64), single.view(np.uint64))


def test_pow_over_whole_arrays_gives_the_bits_of_single_pairs():
    rng = np.random.default_rng(541)
    a = np.concatenate([rng.uniform(0.0, 10.0, 400), -rng.uniform(0.0, 3.0, 100), [0.0, -0.0, 1.0, np.inf, np.nan, 2.0]])
    b = np.concatenate([rng.uniform(-10.0, 10.0, 400), rng.integers(-6, 7, 100).astype(float),
                        [-1.0, 3.0, np.nan, -0.5, 0.0, 1024.0]])
    single = np.array([ql.portable_math("pow", a[i:i + 1], b[i:i + 1])[0] for i in range(a.size)])
    for x, y in ((a, b), (np.repeat(a, 2)[::2], np.repeat(b, 3)[::3])):
        assert np.array_equal(ql.portable_math("pow", x, y).view(np.uint64), single.view(np.uint64))


@pytest.mark.parametrize("name", ["atan2", "hypot"])
def test_two_argument_functions_over_whole_arrays_give_the_bits_of_single_pairs(name):
    rng = np.random.default_rng(542)
    special = [0.0, -0.0, 1.0, -1.0, np.inf, -np.inf, np.nan, 5e-324, 1e300]
    a = np.concatenate([rng.uniform(-10.0, 10.0, 400), rng.integers(0, 2**64, 200, dtype=np.uint64).view(np.float64),
                        np.repeat(special, len(special))])
    b = np.concatenate([rng.uniform(-10.0, 10.0, 400), rng.integers(0, 2**64, 200, dtype=np.uint64).view(np.float64),
                        np.tile(special, len(special))])
    single = np.array([ql.portable_math(name, a[i:i + 1], b[i:i + 1])[0] for i in range(a.size)])
    for x, y in ((a, b), (np.repeat(a, 2)[::2], np.repeat(b, 3)[::3])):
        assert np.array_equal(ql.portable_math(name, x, y).view(np.uint64), single.view(np.uint64))
