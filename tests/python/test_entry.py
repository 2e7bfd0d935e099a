"""The entry layer every call passes through, probed through a test-only module."""

import numpy as np
import pytest

import _quorlane_probe as probe


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: probe.three(), "three() missing 3 required positional arguments: 'x', 'y', and 'z'"),
        (lambda: probe.three(1), "three() missing 2 required positional arguments: 'y' and 'z'"),
        (lambda: probe.three(1, 2), "three() missing 1 required positional argument: 'z'"),
        (lambda: probe.three(1, 2, 3, 4), "three() takes 3 positional arguments but 4 were given"),
        (lambda: probe.echo(1, 2, 3, 4, d=1), "echo() takes from 1 to 3 positional arguments but 4 were given"),
        (lambda: probe.three(1, 2, w=3), "three() got an unexpected keyword argument 'w'"),
        (lambda: probe.three(1, 2, x=3), "three() got multiple values for argument 'x'"),
        (lambda: probe.echo(1), "echo() missing 1 required keyword argument: 'd'"),
        (lambda: probe.echo(d=1), "echo() missing 1 required positional argument: 'a'"),
        (lambda: probe.echo(1, 2, 3, 4, 5), "echo() takes from 1 to 3 positional arguments but 5 were given"),
    ],
)
def test_argument_matching_messages(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def test_matched_values_and_none_defaults():
    assert probe.echo(1, d=2) == (1, None, None, 2, None)
    assert probe.echo(1, None, 3, d=4, e=None) == (1, None, 3, 4, None)
    assert probe.echo(a=1, c=3, d=4, b=2) == (1, 2, 3, 4, None)


@pytest.mark.parametrize(
    "kind, value, error, message",
    [
        ("str", 1, TypeError, "'int' object is not an instance of 'str'"),
        ("bool", 1, TypeError, "'int' object is not an instance of 'bool'"),
        ("u64", 1.5, TypeError, "'float' object is not an instance of 'int'"),
        ("u64", None, TypeError, "'None' is not an instance of 'int'"),
        ("u64", -1, OverflowError, None),
        ("u64", 2**64, OverflowError, None),
        ("i64", 2**63, OverflowError, None),
        ("f64", "x", TypeError, "'str' object is not an instance of 'float'"),
        ("pairs", "ab", TypeError, None),
        ("pairs", [[1.0, 2.0]], TypeError, "'list' object is not an instance of 'PyTuple'"),
        ("pairs", [(1.0, 2.0, 3.0)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
        ("array1", [1.0], TypeError, "'list' object is not an instance of 'ndarray[float64, ndim=1]'"),
        ("array1", np.zeros(3, dtype=np.float32), TypeError, None),
        ("array1", np.zeros((3, 1)), TypeError, None),
    ],
)
def test_conversion_errors_carry_the_parameter_note(kind, value, error, message):
    with pytest.raises(error) as info:
        probe.convert(kind, value)
    if message is not None:
        assert str(info.value) == message
    assert "while processing 'value'" in info.value.__notes__


def test_conversions_accept_their_types():
    assert probe.convert("u64", 2**64 - 1) == 2**64 - 1
    assert probe.convert("i64", -(2**63)) == -(2**63)
    assert probe.convert("f64", 3) == 3.0
    assert probe.convert("pairs", [(0, 1), (2.5, 3)]) == 2
    strided = np.arange(10.0)[::3]
    assert probe.convert("array1", strided) == 0 + 3 + 6 + 9


def test_internal_failure_raises_and_the_interpreter_goes_on():
    for how in ("internal", "std"):
        with pytest.raises(BaseException) as info:
            probe.fail(how)
        assert type(info.value) is probe.InternalFailure
        assert not isinstance(info.value, Exception)
    assert probe.echo(1, d=2)[0] == 1


def test_failure_without_exception_is_a_system_error():
    with pytest.raises(SystemError, match="attempted to fetch exception but none was set"):
        probe.fail("unset")


def test_library_errors_show_python_setting_names():
    with pytest.raises(ValueError, match=r"^invalid setting `Tournament.size`: must be at least 1$"):
        probe.fail("setting")


def test_class_instances_embed_their_value():
    counter = probe.counter(41)
    counter.bump()
    assert counter.value == 42
    assert type(counter).__module__ == "quorlane.probe" and type(counter).__name__ == "Counter"
    with pytest.raises(TypeError):
        probe.Counter()
    with pytest.raises(TypeError):
        type("Sub", (probe.Counter,), {})
    with pytest.raises(TypeError):
        probe.Counter.bump(object())
