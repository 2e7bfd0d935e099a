"""indicator: the refusals in their order, the kernels' edge values, and hypervolume, IGD
and IGD+ against moocore on seeded fronts of 2 to 6 objectives."""

import math
import unicodedata

import numpy as np
import pytest

import quorlane

MIN2 = ["minimize", "minimize"]
A2 = np.array([[0.0, 0.5], [0.5, 0.0]])


def indicator(kind, front, reference, objectives=MIN2):
    return quorlane.indicator(kind, np.asarray(front, dtype=np.float64), np.asarray(reference, dtype=np.float64),
                               objectives)


@pytest.mark.parametrize("kind, front, reference, objectives, message", [
    ("hypervolume", A2, [[1, 1]], ["minimize"], "the indicators take 2 to 6 objectives, not 1"),
    ("hypervolume", A2, [[1, 1]], [], "the indicators take 2 to 6 objectives, not 0"),
    ("hypervolume", A2, [[1, 1]], ["minimize"] * 7, "the indicators take 2 to 6 objectives, not 7"),
    ("hypervolume", A2, [[1, 1]], ["minimize", "Maximize"], 'each objective is "maximize" or "minimize", not "Maximize"'),
    ("hypervolume", A2, [[1, 1]], ["max", "min"], 'each objective is "maximize" or "minimize", not "max"'),
    ("hypervolume", A2, [[1, 1]], ["minimize", 'a"b\\\n'],
     'each objective is "maximize" or "minimize", not "a\\"b\\\\\\n"'),
    ("hypervolume", A2, [[1, 1]], ["minimize"] * 2 + ["x"] * 6, 'each objective is "maximize" or "minimize", not "x"'),
    ("hypervolume", np.zeros((5, 3)), [[1, 1]], MIN2, "the front has 3 values per point, for 2 objectives"),
    ("hypervolume", A2, np.zeros((0, 2)), MIN2, "the hypervolume takes one reference point"),
    ("hypervolume", A2, np.zeros((2, 2)), MIN2, "the hypervolume takes one reference point"),
    ("hypervolume", A2, np.zeros((1, 3)), MIN2, "the reference point has 3 values per point, for 2 objectives"),
    ("IGD", A2, A2, MIN2, 'no indicator "IGD"'),
    ("volume", A2, A2, MIN2, 'no indicator "volume"'),
    ("IGD", A2, np.zeros((2, 3)), MIN2, "the reference front has 3 values per point, for 2 objectives"),
    ("igd", np.zeros((1, 3)), np.zeros((2, 4)), MIN2, "the front has 3 values per point, for 2 objectives"),
])
def test_refusals_in_their_order(kind, front, reference, objectives, message):
    with pytest.raises(ValueError) as caught:
        indicator(kind, front, reference, objectives)
    assert str(caught.value) == message


NOT_A_SENSE = 'each objective is "maximize" or "minimize", not '


@pytest.mark.parametrize("entry, shown", [
    ("\u200b", "\\u{200b}"),            # zero width space (format)
    ("\u00ad", "\\u{ad}"),              # soft hyphen (format)
    ("\ufeff", "\\u{feff}"),            # byte order mark (format)
    ("\U000e0001", "\\u{e0001}"),       # language tag (format), beyond the BMP
    ("\x85\x9f", "\\u{85}\\u{9f}"),    # C1 controls
    ("\x01\x7f", "\\u{1}\\u{7f}"),     # C0 control and DEL
    ("\u2028\u2029", "\\u{2028}\\u{2029}"),  # line and paragraph separators
    ("\u00a0\u3000", "\\u{a0}\\u{3000}"),    # spaces other than U+0020
    ("min\u0301", "min\\u{301}"),       # combining acute accent (Mn) stays readable
    ("\u0301", "\\u{301}"),             # a mark first would sit on the opening quote
    ("\u20dd\u0903", "\\u{20dd}\\u{903}"),  # enclosing (Me) and spacing (Mc) marks
    ("\ue000\U00100000", "\\u{e000}\\u{100000}"),  # private use, BMP and plane 16
    ("\u0378\uffff\U0010ffff", "\\u{378}\\u{ffff}\\u{10ffff}"),  # unassigned and noncharacters
    ("\0\t\r\n", "\\0\\t\\r\\n"),  # the short escapes
    ("a b", "a b"),                     # the plain space stays
    ("\u00e9\u03bb\u0436", "\u00e9\u03bb\u0436"),        # Latin, Greek, Cyrillic letters stay
    ("\u0639\u05d0\u0915", "\u0639\u05d0\u0915"),        # Arabic, Hebrew, Devanagari letters stay
    ("\u4e2d\u20ac\U0001f600", "\u4e2d\u20ac\U0001f600"),  # CJK, the euro sign, an emoji stay
])
def test_an_entry_shows_its_invisible_characters_by_code_point(entry, shown):
    with pytest.raises(ValueError) as caught:
        indicator("gd", A2, A2, ["minimize", entry])
    assert str(caught.value) == NOT_A_SENSE + '"' + shown + '"'
    with pytest.raises(ValueError) as caught:
        indicator(entry, A2, A2)
    assert str(caught.value) == 'no indicator "' + shown + '"'


# The module's table follows this Unicode version (tools/quoted_escapes.py); an
# interpreter of another version has other unassigned code points.
TABLE_UNICODE = "14.0.0"


@pytest.mark.skipif(unicodedata.unidata_version != TABLE_UNICODE, reason="another Unicode version")
def test_every_code_point_is_shown_by_its_category():
    shown_as_is = {"\\": "\\\\", '"': '\\"', "\0": "\\0", "\t": "\\t", "\r": "\\r", "\n": "\\n"}
    every = [chr(cp) for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]
    expected = []
    for c in every:
        if c in shown_as_is:
            expected.append(shown_as_is[c])
        elif c == " " or (c.isprintable() and not unicodedata.category(c).startswith("M")):
            expected.append(c)
        else:
            expected.append(f"\\u{{{ord(c):x}}}")
    with pytest.raises(ValueError) as caught:
        indicator("gd", A2, A2, ["minimize", "".join(every)])
    assert str(caught.value) == NOT_A_SENSE + '"' + "".join(expected) + '"'


@pytest.mark.parametrize("args, parameter", [
    ((1, A2, A2, MIN2), "kind"),
    (("gd", A2.tolist(), A2, MIN2), "front"),
    (("gd", A2.astype(np.int64), A2, MIN2), "front"),
    (("gd", A2, A2[0], MIN2), "reference"),
    (("gd", A2, A2, "minimize"), "objectives"),
    (("gd", A2, A2, ["minimize", 1]), "objectives"),
])
def test_argument_types(args, parameter):
    with pytest.raises(TypeError) as caught:
        quorlane.indicator(*args)
    assert f"while processing '{parameter}'" in getattr(caught.value, "__notes__", [])


MAX2 = ["maximize", "maximize"]


@pytest.mark.parametrize("kind, front, reference, objectives, expected", [
    ("hypervolume", [[0.5, 0.5]], [[1, 1]], MIN2, 0.25),
    ("hypervolume", [[0, 0.5], [0.5, 0]], [[1, 1]], MIN2, 0.75),
    ("hypervolume", [[0, 0.5], [0.5, 0], [1, 0]], [[1, 1]], MIN2, 0.75),
    ("hypervolume", [[1, 1]], [[0, 0]], MAX2, 1.0),
    ("hypervolume", [[1, 1]], [[0, 0]], MIN2, 0.0),
    ("hypervolume", np.zeros((0, 2)), [[1, 1]], MIN2, 0.0),
    ("hypervolume", [[0.5, 0.5]], [[math.nan, 1]], MIN2, 0.0),
    ("hypervolume", [[0, 0, 0]], [[1, 1, 1]], ["minimize"] * 3, 1.0),
    ("gd", np.zeros((0, 2)), A2, MIN2, math.nan),
    ("igd", np.zeros((0, 2)), A2, MIN2, math.inf),
    ("igd", A2, np.zeros((0, 2)), MIN2, math.nan),
    ("gd", A2, [[0, 0.5], [0.25, 0.25], [0.5, 0]], MIN2, 0.0),
    ("igd_plus", [[0, 0], [2, 2]], [[0.5, 0.5], [1, 0]], MIN2, 0.0),
    ("igd_plus", [[3, 4]], [[0, 0]], MIN2, 5.0),
    ("igd_plus", [[9, 12]], [[6, 8]], MAX2, 0.0),
    ("igd_plus", [[-3, -4]], [[0, 0]], MAX2, 5.0),
    ("igd_plus", np.zeros((0, 2)), [[0, 0]], MIN2, math.inf),
    ("igd_plus", [[0, 0]], np.zeros((0, 2)), MIN2, math.nan),
    ("spread", [[0.5, 0.5]], A2, MIN2, 1.0),
    ("spread", A2, np.zeros((0, 2)), MIN2, 1.0),
    ("spread", [[0, 1], [0.5, 0.5], [1, 0]], [[0, 1], [1, 0]], MIN2, 0.0),
    ("spread", [[0.5, 0.5], [0.5, 0.5]], [[0, 1], [1, 0]], MIN2, 1.0),
    ("spread", [[0, 1], [0, 1]], [[0, 1]], MIN2, 1.0),
])
def test_edge_values(kind, front, reference, objectives, expected):
    value = indicator(kind, front, reference, objectives)
    if math.isnan(expected):
        assert math.isnan(value)
    else:
        assert value == expected


def test_igd_is_gd_with_the_sets_exchanged_and_ignores_the_senses():
    rng = np.random.default_rng(3)
    a, b = rng.random((20, 3)), rng.random((15, 3))
    for senses in (["minimize"] * 3, ["maximize", "minimize", "maximize"]):
        assert indicator("igd", a, b, senses) == indicator("gd", b, a, ["minimize"] * 3)
        assert indicator("gd", a, b, senses) == indicator("igd", b, a, ["maximize"] * 3)


def test_any_layout_gives_the_same_value():
    rng = np.random.default_rng(4)
    front = rng.random((30, 2))
    reference = rng.random((10, 2))
    views = [front[::-1].copy()[::-1], np.asfortranarray(front), np.ascontiguousarray(front.T).T]
    for kind, ref in (("hypervolume", np.array([[1.1, 1.1]])), ("igd", reference), ("igd_plus", reference),
                      ("spread", reference), ("gd", reference)):
        expected = indicator(kind, front, ref)
        for view in views:
            assert indicator(kind, view, ref) == expected
    reversed_front = front[::-1]
    assert indicator("hypervolume", reversed_front, np.array([[1.1, 1.1]])) == indicator(
        "hypervolume", front[::-1].copy(), np.array([[1.1, 1.1]]))


def test_zdt1_front_hypervolume():
    front = quorlane.optimal_front('{"type": "zdt1", "variables": 30}', 100)
    assert front.shape == (100, 2)
    assert indicator("hypervolume", front, [[1.1, 1.1]]) == 0.8714093689206744


# ---- moocore as the oracle ---------------------------------------------------------------

def seeded_front(k, seed, n=60):
    rng = np.random.default_rng(seed)
    x = np.abs(rng.standard_normal((n, k))) + 1e-3
    return x / np.linalg.norm(x, axis=1, keepdims=True)


def close(ours, theirs):
    assert ours == pytest.approx(theirs, rel=1e-12, abs=0.0)


@pytest.mark.parametrize("k", [2, 3, 4, 5, 6])
def test_against_moocore(k):
    moocore = pytest.importorskip("moocore")
    senses = ["minimize"] * k
    for seed in range(3):
        front = seeded_front(k, 100 * k + seed)
        reference = seeded_front(k, 100 * k + seed + 50, n=40)
        ref_point = np.full(k, 1.1)
        close(indicator("hypervolume", front, [ref_point], senses), moocore.hypervolume(front, ref=ref_point))
        close(indicator("igd", front, reference, senses), moocore.igd(front, ref=reference))
        close(indicator("igd_plus", front, reference, senses), moocore.igd_plus(front, ref=reference))
        # "gd" is moocore's IGD with the two sets exchanged.
        close(indicator("gd", front, reference, senses), moocore.igd(reference, ref=front))
        # Maximised objectives: the negated sets give the same values.
        maximise = ["maximize"] * k
        close(indicator("hypervolume", -front, [-ref_point], maximise), moocore.hypervolume(front, ref=ref_point))
        close(indicator("igd_plus", -front, -reference, maximise), moocore.igd_plus(front, ref=reference))
