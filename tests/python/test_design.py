import numpy as np
import pytest

import quorlane


@pytest.mark.parametrize("problem, genome, expected", [
    ('{"type": "pressure_vessel"}', [1.0, 0.6, 40.0, 100.0], [1.0, 0.625, 40.0, 100.0]),
    # half a step rounds away from zero; a gene outside its bounds is rounded all the same
    ('{"type": "pressure_vessel"}', [0.03125, 10.03, 10.0, 240.5], [0.0625, 10.0, 10.0, 240.5]),
    ('{"type": "speed_reducer"}', [3.5, 0.7, 17.5, 7.3, 7.8, 3.35, 5.29], [3.5, 0.7, 18.0, 7.3, 7.8, 3.35, 5.29]),
    ('{"type": "speed_reducer"}', [3.5, 0.7, 17.4999, 7.3, 7.8, 3.35, 5.29],
     [3.5, 0.7, 17.0, 7.3, 7.8, 3.35, 5.29]),
    ('{"type": "multi_speed_reducer"}', [2.6, 0.8, 27.5, 7.3, 7.3, 2.9, 5.0], [2.6, 0.8, 28.0, 7.3, 7.3, 2.9, 5.0]),
    ('{"type": "disc_brake"}', [60.0, 90.0, 1500.0, 10.5], [60.0, 90.0, 1500.0, 11.0]),
    ('{"type": "disc_brake"}', [60.0, 90.0, 1500.0, -2.5], [60.0, 90.0, 1500.0, -3.0]),
    ('{"type": "pressure_vessel"}', [0.81, 0.44, 42.1, 176.6], [0.8125, 0.4375, 42.1, 176.6]),
    # the positional form, and text after the description is not read
    ('["disc_brake"] trailing', [60.0, 90.0, 1500.0, 2.49], [60.0, 90.0, 1500.0, 2.0]),
])
def test_designs(problem, genome, expected):
    got = quorlane.design(problem, np.array(genome))
    assert got.dtype == np.float64 and got.shape == (len(expected),)
    assert got.tolist() == expected


def test_any_layout_and_nan():
    genome = np.array([[3.5, 0.0], [0.7, 0.0], [np.nan, 0.0], [7.3, 0.0], [7.8, 0.0], [3.3, 0.0], [5.2, 0.0]])[:, 0]
    assert not genome.flags.c_contiguous
    got = quorlane.design('{"type": "speed_reducer"}', genome)
    assert np.isnan(got[2]) and got[[0, 1, 3, 4, 5, 6]].tolist() == [3.5, 0.7, 7.3, 7.8, 3.3, 5.2]


@pytest.mark.parametrize("problem, genome, message", [
    ('{"type": "speed_reducer"}', [1.0] * 6, "SpeedReducer takes genomes of 7 genes, not 6"),
    ('{"type": "multi_speed_reducer"}', [1.0] * 6, "SpeedReducer takes genomes of 7 genes, not 6"),
    ('{"type": "pressure_vessel"}', [1.0] * 5, "PressureVessel takes genomes of 4 genes, not 5"),
    ('{"type": "disc_brake"}', [], "DiscBrake takes genomes of 4 genes, not 0"),
    # a description read in full: a sphere without its dimensions is no description at all
    ('{"type": "sphere"}', [1.0], "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "sphere", "dimensions": 3.5}', [1.0],
     "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "pressure_vessel", "seed": 1}', [1.0] * 4,
     "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "sphere", "dimensions": 3}', [1.0], "only the problems with discrete variables have a design"),
    ('{"type": 0, "dimensions": 3}', [1.0], "only the problems with discrete variables have a design"),
    ('["sphere", 3]', [1.0], "only the problems with discrete variables have a design"),
    ('{"type": "shifted", "problem": {"type": "pressure_vessel"}, "seed": 1}', [1.0] * 4,
     "only the problems with discrete variables have a design"),
    ('{"type": "g05"}', [1.0] * 4, "only the problems with discrete variables have a design"),
    ('{"type": "gear_train"}', [1.0] * 4, "only the problems with discrete variables have a design"),
    ('{"type": "welded_beam"}', [1.0] * 4, "only the problems with discrete variables have a design"),
    ('{"type": "schaffer1"}', [1.0] * 4, "only the problems with discrete variables have a design"),
    ('{"type": "disc_brake", "seed": 1}', [1.0] * 4,
     "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "zdt1", "variables": 4}', [1.0] * 4, "only the problems with discrete variables have a design"),
    ('{"type": "zdt1"}', [1.0] * 4, "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "dtlz2", "objectives": 3, "variables": null}', [1.0], "only the problems with discrete variables have a design"),
    ('{"type": "no_such_problem"}', [1.0], "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"type": "pressure_vessel", "tolerance": 1}', [1.0] * 4,
     "invalid problem: data did not match any variant of untagged enum Config"),
    ('{"kind": "pressure_vessel"}', [1.0] * 4,
     "invalid problem: data did not match any variant of untagged enum Config"),
    ('"pressure_vessel"', [1.0] * 4, "invalid problem: data did not match any variant of untagged enum Config"),
])
def test_refused(problem, genome, message):
    with pytest.raises(ValueError) as caught:
        quorlane.design(problem, np.array(genome, dtype=np.float64))
    assert str(caught.value) == message


def test_refused_text_and_arguments():
    with pytest.raises(ValueError, match="^invalid problem: "):
        quorlane.design("not json", np.zeros(4))
    with pytest.raises(ValueError, match="^invalid problem: "):
        quorlane.design('{"type": "pressure_vessel"', np.zeros(4))
    # The description is checked before the genome's length.
    with pytest.raises(ValueError, match="^invalid problem: "):
        quorlane.design("[]", np.zeros(9))
    with pytest.raises(TypeError):
        quorlane.design('{"type": "pressure_vessel"}', np.zeros(4, dtype=np.int64))
    with pytest.raises(TypeError):
        quorlane.design('{"type": "pressure_vessel"}', np.zeros((2, 2)))
    with pytest.raises(TypeError):
        quorlane.design(b'{"type": "pressure_vessel"}', np.zeros(4))
    with pytest.raises(TypeError):
        quorlane.design('{"type": "pressure_vessel"}')


def test_registered_with_its_signature():
    assert "design" in quorlane.__all__
    assert quorlane.design.__text_signature__ == "(problem, genome)"
    assert quorlane.design.__doc__.startswith("The design variables of `genome`")
