import math
import threading

import numpy as np
import pytest

import quorlane as q
from control_oracle import FOUR_DEGREES, cart_pole, damping, double_pole, episode

TASKS = {
    "cart_pole": ('{"type": "cart_pole"}', cart_pole),
    "double_pole": ('{"type": "double_pole", "velocities": true}', lambda: double_pole(True)),
    "double_pole_blind": ('{"type": "double_pole", "velocities": false}', lambda: double_pole(False)),
}

SCHEDULES = {
    "zero": lambda i: 0.0,
    "tiny_right": lambda i: 0.001,
    "tiny_left": lambda i: -0.001,
    "hard_right": lambda i: 5.0,
    "hard_left": lambda i: -5.0,
    "sine": lambda i: math.sin(0.02 * i * 7.0) * 0.8,
}


# Gains of a linear controller, tanh(gains . observation), that keeps the double pole with
# velocities up for more than 300 steps.
BALANCING = [-0.63, 0.06, -3.49, -3.08, 1.91, 0.73]


def scheduled(schedule):
    """A callable policy playing `schedule` step by step, and the same for the model."""
    calls = []

    def policy(observation, action):
        calls.append(observation.copy())
        action[0] = schedule(len(calls) - 1)

    def model_policy(observation, action, step=[0]):
        out = [schedule(step[0])]
        step[0] += 1
        return out

    return policy, model_policy, calls


@pytest.mark.parametrize("task", TASKS)
@pytest.mark.parametrize("schedule", SCHEDULES)
def test_episodes_match_the_model_bit_for_bit(task, schedule):
    description, make = TASKS[task]
    policy, model_policy, calls = scheduled(SCHEDULES[schedule])
    model, y = make()
    expected = episode(model, y, model_policy, 500)
    rows = q.Task(description).episode(policy, 500)
    assert rows.dtype == np.float64 and rows.shape == (len(expected), 6 if "double" in task else 4)
    assert rows.tobytes() == np.array(expected).tobytes()
    # The observations the policy saw are the model's, step by step.
    model, y = make()
    for observation, row_before in zip(calls, [None] + expected[:-1]):
        if row_before is not None:
            n = len(model.poles)
            y = [row_before[0], row_before[1]] + [row_before[2 + 2 * i] for i in range(n)] + [
                row_before[3 + 2 * i] for i in range(n)]
        assert observation.tolist() == model.observe(y)
    policy, _, _ = scheduled(SCHEDULES[schedule])
    balanced = len(expected) if model.within(y if len(expected) == 0 else _state(expected[-1], model)) else len(
        expected) - 1
    assert q.Task(description).run(policy, 500) == balanced


# Gains of a linear controller, tanh(gains . observation), that keeps the double pole with
# velocities up for more than 2,000 steps.
STEADY = [-0.87, -0.34, -3.56, -2.95, 2.25, 0.76]


def test_a_balanced_double_pole_episode_matches_the_model_bit_for_bit():
    # A thousand steps with both poles swinging small, where the schedules above fail
    # within a few dozen; the short pole starts upright at exactly 0.
    def decide(observation):
        total = 0.0
        for g, o in zip(STEADY, observation):
            total = total + g * float(o)
        return math.tanh(total)

    model, y = double_pole(True)
    expected = episode(model, y, lambda observation, action: [decide(observation)], 1000)
    assert len(expected) == 1000

    def policy(observation, action):
        action[0] = decide(observation)

    rows = q.Task('{"type": "double_pole", "velocities": true}').episode(policy, 1000)
    assert rows.tobytes() == np.array(expected).tobytes()


def _state(row, model):
    n = len(model.poles)
    return [row[0], row[1]] + [row[2 + 2 * i] for i in range(n)] + [row[3 + 2 * i] for i in range(n)]


def test_a_constant_small_push_fails_on_known_steps():
    hold = lambda observation, action: None  # noqa: E731 - the action stays 0
    assert q.Task('{"type": "cart_pole"}').run(hold, 1000) == 22
    assert q.Task('{"type": "double_pole", "velocities": true}').run(hold, 1000) == 28
    assert len(q.Task('{"type": "cart_pole"}').episode(hold, 1000)) == 23
    assert len(q.Task('{"type": "double_pole", "velocities": false}').episode(hold, 1000)) == 29


def find_damping_policy(failing_step):
    """A callable that balances for a while with a linear controller and then pushes hard
    one way, switched so that the episode fails at `failing_step`."""
    gains = BALANCING
    for switch in range(failing_step, 0, -1):
        for push in (1.0, -1.0):
            def decide(i, observation, switch=switch, push=push):
                if i >= switch:
                    return push
                total = 0.0
                for g, o in zip(gains, observation):
                    total = total + g * float(o)
                return math.tanh(total)

            model, y = double_pole(True)
            steps = [0]

            def model_policy(observation, action):
                a = decide(steps[0], observation)
                steps[0] += 1
                return [a]

            rows = episode(model, y, model_policy, 1000)
            if len(rows) == failing_step and not model.within(_state(rows[-1], model)):
                return decide
    raise AssertionError(f"no switch fails at step {failing_step}")


@pytest.mark.parametrize("failing_step, balanced", [(100, 99), (101, 100)])
def test_damping_fitness_around_the_first_full_ring(failing_step, balanced):
    decide = find_damping_policy(failing_step)
    model, y = double_pole(True)
    steps = [0]

    def model_policy(observation, action):
        a = decide(steps[0], observation)
        steps[0] += 1
        return [a]

    t, expected = damping(model, y, model_policy)
    assert t == balanced
    calls = [0]

    def policy(observation, action):
        action[0] = decide(calls[0], observation)
        calls[0] += 1

    value = q.Task('{"type": "double_pole", "velocities": true}').damping_fitness(policy)
    assert value == expected
    if balanced == 99:
        assert value == (99 / 1000.0) * 0.1
    else:
        assert value > 0.01


def test_callable_raising_on_its_tenth_call_is_called_ten_times():
    calls = [0]

    class Stop(Exception):
        pass

    def policy(observation, action):
        calls[0] += 1
        if calls[0] == 10:
            raise Stop("tenth")
        action[0] = math.tanh(sum(g * float(o) for g, o in zip(BALANCING, observation)))

    for method, args in [("run", (1000,)), ("episode", (1000,)), ("solved", ()), ("damping_fitness", ()),
                         ("generalization", ())]:
        calls[0] = 0
        with pytest.raises(Stop, match="tenth"):
            getattr(q.Task('{"type": "double_pole", "velocities": true}'), method)(policy, *args)
        assert calls[0] == 10, method


def test_callable_arguments_and_return_value():
    seen = []

    def policy(observation, action):
        seen.append((observation.dtype, observation.shape, action.dtype, action.shape, action[0]))
        action[0] = 0.0
        return "ignored"

    assert q.Task('{"type": "double_pole", "velocities": false}').run(policy, 3) == 3
    assert seen == [(np.float64, (3,), np.float64, (1,), 0.0)] * 3


def test_nan_and_empty_episodes():
    nan_policy = lambda observation, action: action.fill(np.nan)  # noqa: E731
    for description in ('{"type": "cart_pole"}', '{"type": "double_pole", "velocities": false}'):
        task = q.Task(description)
        rows = task.episode(nan_policy, 10)
        assert rows.shape == (1, 4 if "cart" in description else 6) and np.isnan(rows).all()
        assert task.run(nan_policy, 10) == 0
        assert task.solved(nan_policy) is False
        calls = []
        assert task.run(lambda o, a: calls.append(1), 0) == 0
        assert task.episode(lambda o, a: calls.append(1), 0).shape == (0, rows.shape[1])
        assert calls == []


@pytest.mark.parametrize("description, message", [
    ('{"type": "pole"}', "invalid task `type`: unknown variant `pole`, expected `cart_pole` or `double_pole` at line 1 column 15"),
    ('{"type": "double_pole"}', "invalid task `.`: missing field `velocities`"),
    ('{"type": "cart_pole", "velocities": true}', "invalid task `.`: unknown field `velocities`, there are no fields"),
    ('{"type": "cart_pole"} x', "invalid task `.`: trailing characters at line 1 column 23"),
    ("[", "invalid task `.`: EOF while parsing a list at line 1 column 1"),
])
def test_task_descriptions_refused(description, message):
    with pytest.raises(ValueError) as error:
        q.Task(description)
    assert str(error.value) == message


def test_task_basics():
    assert q.Task('{"type": "cart_pole"}').observations == 4
    assert q.Task('{"type": "double_pole", "velocities": true}').observations == 6
    assert q.Task(description='{"type": "double_pole", "velocities": false}').observations == 3
    assert q.Task.__text_signature__ == "(description)"
    assert q.Task.__doc__ == "A control task, cart-pole or double pole, from its description (docs/control.md)."
    assert q.Task.run.__doc__.startswith("The steps balanced in an episode")
    with pytest.raises(TypeError):
        q.Task(5)


def test_policy_and_steps_refusals():
    task = q.Task('{"type": "cart_pole"}')
    hold = lambda o, a: None  # noqa: E731
    for bad in (1, "x", None):
        with pytest.raises(TypeError) as error:
            task.run(bad, 10)
        assert str(error.value) == (
            "a policy is a network's policy, e.g. mlp.policy(weights), a NEAT network's evaluator, e.g. "
            f"network.feed_forward(), or a callable policy(observation, action), not {bad!r}")
    for steps in (-1, 2**32):
        with pytest.raises(OverflowError) as error:
            task.run(hold, steps)
        assert "while processing 'steps'" in getattr(error.value, "__notes__", ["while processing 'steps'"])[0]
    assert task.run(hold, steps=2**32 - 1 - (2**32 - 1) + 5) == 5
    # The cart-pole refusal comes before the policy is looked at.
    for method in ("generalization", "damping_fitness"):
        with pytest.raises(ValueError, match=f"^{method} is DoublePole's, not CartPole's$"):
            getattr(task, method)(None)

    class BadRepr:
        def __repr__(self):
            raise KeyError("no repr")

    with pytest.raises(KeyError):
        task.run(BadRepr(), 1)
