"""A message that quotes the user's text shows all of it: a NUL in a name or a key
is a character like any other, and the sentence goes on after it."""

import json

import pytest

import quorlane

SPHERE = json.dumps({"type": "sphere", "dimensions": 4})
REAL = {"type": "real", "bounds": [[-5.0, 5.0]] * 4}
GA = {"type": "ga", "population_size": 8, "seed": 3, "select": {"type": "tournament", "size": 2},
      "crossover": {"type": "simulated_binary", "eta": 15.0},
      "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.25}}
GA_ISLANDS = {"type": "islands", "islands": [dict(GA, seed=20 + i) for i in range(4)], "interval": 3}


def config(algorithm, **extra):
    return json.dumps({"genome": REAL, "algorithm": algorithm, "objectives": ["minimize"],
                       "stop": {"generations": 2}, **extra})


def in_control_call(algorithm, step):
    """Runs `step` on the handle of the first control call; what it raised."""
    raised = []

    def control(running, *args):
        if not raised:
            try:
                step(running)
            except Exception as error:
                raised.append(error)
            else:
                raised.append(None)

    quorlane.run(config(algorithm), None, problem=SPHERE, control=control)
    if raised[0] is not None:
        raise raised[0]


def user_set(names):
    return quorlane.user_primitives(["num"], [(name, [], 0) for name in names], [], 0)


CASES = [
    ("a control name", lambda: in_control_call(GA, lambda r: r.get("a\x00b")),
     "the algorithm has no setting `a\x00b` to control"),
    ("a control name to set", lambda: in_control_call(GA, lambda r: r.set("a\x00b", "1")),
     "the algorithm has no setting `a\x00b` to control"),
    ("an island number", lambda: in_control_call(GA_ISLANDS, lambda r: r.get("7\x00/x")),
     "no island 7\x00 of the 4"),
    ("a configuration key", lambda: quorlane.run(config(dict(GA, **{"rate\x00x": 1})), None, problem=SPHERE),
     "invalid setting `algorithm`: unknown field `rate\x00x`, expected one of `population_size`, `seed`"),
    ("a top-level key", lambda: quorlane.run(config(GA, **{"k\x00": 1}), None, problem=SPHERE),
     "invalid setting `k\x00`: unknown field `k\x00`, expected one of `genome`, `algorithm`, `objectives`, `stop`"),
    # Names shown between double quotes have the NUL written out.
    ("a regression problem name", lambda: quorlane.RegressionProblem("Koza\x00-1"),
     'no regression problem named "Koza\\0-1"'),
    ("a Boolean problem name", lambda: quorlane.BooleanProblem("par\x00ity", 3), 'no Boolean problem "par\\0ity"'),
    ("a primitive name twice", lambda: user_set(["x\x00y", "x\x00y"]),
     "invalid setting `primitives`: the name `x\x00y` is used twice"),
    ("a primitive in a tree's text", lambda: user_set(["x"]).parse("x\x00y"),
     'invalid genome: at byte 0 of "x\\0y": `x\x00y` isn\'t a primitive of the set'),
]


@pytest.mark.parametrize("why, call, message", CASES, ids=[case[0] for case in CASES])
def test_the_whole_sentence_arrives(why, call, message):
    with pytest.raises(ValueError) as caught:
        call()
    assert str(caught.value).startswith(message), (why, str(caught.value))
