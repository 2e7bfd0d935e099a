"""Every recorded seeded run on a built-in problem gives the same result dict, bit for bit,
as the code it was recorded from (record_seeded_runs.py): faster evaluation paths must
not move a single result bit."""

import json

import pytest

from record_seeded_runs import FIXTURE, cases, result_of

RECORDED = json.loads(FIXTURE.read_text())
CASES = cases()


def test_the_table_covers_every_case():
    assert sorted(RECORDED) == sorted(name for name, _, _ in CASES)


@pytest.mark.parametrize("name, config, keywords", CASES, ids=[c[0] for c in CASES])
def test_a_seeded_run_gives_the_recorded_result(name, config, keywords):
    assert result_of(config, keywords) == RECORDED[name]
