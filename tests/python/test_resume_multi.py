"""Checkpoints and resume of multi-objective runs: a run stopped and resumed ends
exactly where an unbroken run ends (front, counts and final checkpoint file), and a
resume that cannot continue says why before anything runs."""

import json

import pytest

import quorlane
from problem_support import never_called
from resume_support import check_resume_matches_unbroken, without_seconds

SBX = {"type": "simulated_binary", "eta": 15.0}


DE = {"type": "differential_evolution", "f": 0.5, "cr": 0.9, "repair": "random"}
# Lattices of about a dozen weight vectors per objective count.
DIVISIONS = {2: 11, 3: 3, 4: 2, 5: 2, 6: 1}


def nsga2(n, k, generations, population=16, seed=9, family="real", algorithm="nsga2"):
    genome, crossover, mutate = GENOMES[family](n)
    if algorithm == "moead_de":
        crossover = DE
    record = {"type": algorithm, "population_size": population, "seed": seed,
              "variation": {"crossover": crossover, "mutate": mutate}}
    if algorithm == "nsga3":
        record["reference_directions"] = quorlane.das_dennis(k, 4).tolist()
    if algorithm in ("moead", "moead_de"):
        del record["population_size"]
        record.update(type="moead", weights=quorlane.das_dennis(k, DIVISIONS[k]).tolist(), neighbors=4,
                      decomposition={"type": "pbi", "theta": 5.0} if algorithm == "moead" else None)
        if record["decomposition"] is None:
            del record["decomposition"]
    if algorithm == "sms_emoa":
        record["offspring"] = 5
    return json.dumps({"genome": genome, "algorithm": record, "objectives": ["minimize"] * k,
                       "stop": {"generations": generations}})


GENOMES = {
    "real": lambda n: ({"type": "real", "bounds": [[0.0, 1.0]] * n}, SBX,
                       {"type": "polynomial", "eta": 20.0, "rate": 1 / n}),
    "integer": lambda n: ({"type": "integer", "bounds": [[0, 9]] * n}, {"type": "uniform"},
                          {"type": "uniform", "rate": 0.3}),
    "binary": lambda n: ({"type": "binary", "length": n}, {"type": "uniform"}, {"type": "bit_flip", "rate": 0.05}),
    "permutation": lambda n: ({"type": "permutation", "length": n}, {"type": "order"}, {"type": "swap", "count": 1}),
    "adaptive_real": lambda n: ({"type": "adaptive_real", "bounds": [[0.0, 1.0]] * n, "initial_step": 0.2},
                                {"type": "uniform"}, {"type": "self_adaptive"}),
}


def spread(x):
    """Two objectives of any genome row, in plain Python arithmetic."""
    v = [float(g) for g in x]
    return [sum(g * g for g in v), sum((g - 1.0) ** 2 for g in v)]


ZDT1 = json.dumps({"type": "zdt1", "variables": 8})


def problem(tag, k, **extra):
    return json.dumps({"type": tag, "objectives": k, **extra})


# (name, algorithm, family, variables, K, fitness, run keywords)
RUNS = [
    ("nsga2-zdt1", "nsga2", "real", 8, 2, never_called, {"problem": json.dumps({"type": "zdt1", "variables": 8})}),
    ("nsga2-dtlz2-k3", "nsga2", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("nsga2-c2-dtlz2", "nsga2", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("nsga2-integer", "nsga2", "integer", 4, 2, spread, {}),
    ("nsga2-binary", "nsga2", "binary", 70, 2, spread, {}),
    ("nsga2-permutation", "nsga2", "permutation", 6, 2, spread, {}),
    ("nsga2-adaptive_real", "nsga2", "adaptive_real", 3, 2, spread, {}),
    ("nsga3-dtlz2-k3", "nsga3", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("nsga3-c2-dtlz2", "nsga3", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("nsga3-binary", "nsga3", "binary", 70, 2, spread, {}),
    ("nsga3-permutation", "nsga3", "permutation", 6, 2, spread, {}),
    ("moead-dtlz2-k3", "moead", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("moead-c2-dtlz2", "moead", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("moead-integer", "moead", "integer", 4, 2, spread, {}),
    ("moead-permutation", "moead", "permutation", 6, 2, spread, {}),
    ("moead_de-zdt1", "moead_de", "real", 8, 2, never_called, {"problem": ZDT1}),
    ("moead_de-dtlz2-k3", "moead_de", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("moead_de-c2-dtlz2", "moead_de", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("spea2-dtlz2-k3", "spea2", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("spea2-c2-dtlz2", "spea2", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("spea2-binary", "spea2", "binary", 70, 2, spread, {}),
    ("spea2-adaptive_real", "spea2", "adaptive_real", 3, 2, spread, {}),
    ("sms_emoa-dtlz2-k3", "sms_emoa", "real", 12, 3, never_called, {"problem": problem("dtlz2", 3)}),
    ("sms_emoa-c2-dtlz2", "sms_emoa", "real", 12, 3, never_called, {"problem": problem("c2_dtlz2", 3)}),
    ("sms_emoa-integer", "sms_emoa", "integer", 4, 2, spread, {}),
    ("sms_emoa-permutation", "sms_emoa", "permutation", 6, 2, spread, {}),
]


@pytest.mark.parametrize("parallel", [False, True], ids=["serial", "parallel"])
@pytest.mark.parametrize("name, algorithm, family, n, k, fitness, more", RUNS, ids=[r[0] for r in RUNS])
def test_a_resumed_run_ends_where_an_unbroken_one_ends(name, algorithm, family, n, k, fitness, more, parallel,
                                                       tmp_path):
    def text(generations):
        return nsga2(n, k, generations, family=family, algorithm=algorithm)

    check_resume_matches_unbroken(text, fitness, tmp_path, 5, 12, **more, parallel=parallel)


OTHER = ("{} was saved by a run with other settings: resume with the genome, objectives and algorithm settings "
         "that saved it (the fitness function, the stop conditions, the callbacks and the checkpoint can change)")


@pytest.fixture(scope="module")
def saved(tmp_path_factory):
    """Checkpoints of a K = 3 NSGA-II run, of a K = 2 one saved at generation 50, and of a
    single-objective run."""
    folder = tmp_path_factory.mktemp("saved")
    files = {"k3": folder / "k3.ckpt", "at50": folder / "at50.ckpt", "single": folder / "single.ckpt",
             "de": folder / "de.ckpt"}
    quorlane.run(nsga2(8, 2, 2, algorithm="moead_de"), never_called, problem=ZDT1, checkpoint=files["de"],
                  checkpoint_every=1)
    quorlane.run(nsga2(12, 3, 3), never_called, problem=problem("dtlz2", 3), checkpoint=files["k3"],
                  checkpoint_every=1)
    quorlane.run(nsga2(8, 2, 50), never_called, problem=ZDT1, checkpoint=files["at50"], checkpoint_every=10)
    single = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * 3},
                         "algorithm": {"type": "ga", "population_size": 8, "seed": 1,
                                       "select": {"type": "tournament", "size": 2},
                                       "crossover": SBX, "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}},
                         "objectives": ["minimize"], "stop": {"generations": 2}})
    quorlane.run(single, lambda x: float(x.sum()), checkpoint=files["single"], checkpoint_every=1)
    return files


# (why, file, configuration, problem, expected message; {} is the resume path)
REFUSALS = [
    ("a K = 3 file into a K = 4 run", "k3", nsga2(12, 4, 5), None, OTHER),
    ("a K = 2 file into a K = 3 run", "at50", nsga2(8, 3, 60), None, OTHER),
    ("another population size", "at50", nsga2(8, 2, 60, population=18), ZDT1, OTHER),
    ("another genome kind", "at50", nsga2(8, 2, 60, family="adaptive_real"), None, OTHER),
    ("a single-objective file", "single", nsga2(8, 2, 60), ZDT1, OTHER),
    ("an NSGA-II file into NSGA-III", "k3", nsga2(12, 3, 5, algorithm="nsga3"), problem("dtlz2", 3), OTHER),
    ("an NSGA-II file into SPEA2", "at50", nsga2(8, 2, 60, algorithm="spea2"), ZDT1, OTHER),
    ("an NSGA-II file into SMS-EMOA", "at50", nsga2(8, 2, 60, algorithm="sms_emoa"), ZDT1, OTHER),
    ("an MOEA/D-DE file into MOEA/D", "de", nsga2(8, 2, 5, algorithm="moead"), ZDT1, OTHER),
    ("a K = 3 file into a K = 4 MOEA/D run", "k3", nsga2(12, 4, 5, algorithm="moead"), None, OTHER),
    ("a bad stop with a bad file reports the stop", "single",
     nsga2(8, 2, 60).replace('"generations": 60', '"target": 0.5'), ZDT1, "`target` needs a single objective"),
    # run checks a built-in problem against the configuration before the algorithm's
    # road, whose resume comes before the problem is built: a problem of another size
    # is reported first, whatever the file holds.
    ("a problem of another size before a file of other settings", "at50", nsga2(8, 2, 60, population=18),
     json.dumps({"type": "zdt1", "variables": 9}), "ZDT1 has 9 dimensions, but the genome has 8 genes"),
    ("a problem of another size before a file of another algorithm", "single", nsga2(8, 2, 60),
     json.dumps({"type": "zdt1", "variables": 9}), "ZDT1 has 9 dimensions, but the genome has 8 genes"),
    ("a problem of another objective count before the file", "k3", nsga2(12, 3, 5), ZDT1,
     "ZDT1 has 2 objectives, but the algorithm has 3"),
]


@pytest.mark.parametrize("why, file, text, built_in, message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_resume_refusals(why, file, text, built_in, message, saved, tmp_path):
    calls = []
    out = tmp_path / "out.ckpt"
    kwargs = {"problem": built_in} if built_in else {}
    with pytest.raises(ValueError) as caught:
        quorlane.run(text, lambda x: calls.append(1) or spread(x), resume=saved[file], checkpoint=out,
                      checkpoint_every=1, **kwargs)
    assert str(caught.value) == message.format(saved[file])
    assert not calls and not out.exists()


def test_a_missing_file_is_reported_before_the_problem_is_checked(tmp_path):
    with pytest.raises(FileNotFoundError):
        quorlane.run(nsga2(8, 2, 5), never_called, problem=json.dumps({"type": "zdt1", "variables": 9}),
                      resume=tmp_path / "missing.ckpt")


def test_a_damaged_file_cannot_be_resumed(saved, tmp_path):
    path = tmp_path / "cut.ckpt"
    path.write_bytes(saved["at50"].read_bytes()[:-3])
    with pytest.raises(ValueError, match=f"^can't resume from {path}: checkpoint: "):
        quorlane.run(nsga2(8, 2, 60), never_called, problem=ZDT1, resume=path)


def test_a_stop_that_already_holds_ends_at_once(saved, tmp_path):
    image = saved["at50"].read_bytes()
    unbroken = quorlane.run(nsga2(8, 2, 50), never_called, problem=ZDT1)
    calls = []
    path = tmp_path / "again.ckpt"
    path.write_bytes(image)
    again = quorlane.run(nsga2(8, 2, 50), lambda x: calls.append(1) or spread(x), resume=path, checkpoint=path,
                          checkpoint_every=1)
    assert not calls and again["seconds"] == 0
    assert without_seconds(again) == without_seconds(unbroken)
    assert path.read_bytes() == image
    # A higher stop goes on for the difference.
    seen = []
    more = quorlane.run(nsga2(8, 2, 60), never_called, problem=ZDT1, resume=path,
                         on_generation=lambda g, *_: seen.append(g) or True)
    assert more["generations"] == 60 and seen == list(range(51, 61))
    assert more["evaluations"] == unbroken["evaluations"] + 10 * 16


@pytest.mark.parametrize("algorithm", ["moead", "moead_de", "spea2", "sms_emoa"])
def test_every_family_stops_at_once_at_its_saved_generation(algorithm, tmp_path):
    path = tmp_path / "at10.ckpt"
    unbroken = quorlane.run(nsga2(8, 2, 10, algorithm=algorithm), never_called, problem=ZDT1, checkpoint=path,
                             checkpoint_every=5)
    image = path.read_bytes()
    calls = []
    again = quorlane.run(nsga2(8, 2, 10, algorithm=algorithm), lambda x: calls.append(1) or spread(x),
                          resume=path, checkpoint=path, checkpoint_every=1)
    assert not calls and again["seconds"] == 0
    assert without_seconds(again) == without_seconds(unbroken)
    assert path.read_bytes() == image
    seen = []
    more = quorlane.run(nsga2(8, 2, 12, algorithm=algorithm), never_called, problem=ZDT1, resume=path,
                         on_generation=lambda g, *_: seen.append(g) or True)
    assert more["generations"] == 12 and seen == [11, 12]


@pytest.mark.parametrize("algorithm", ["nsga2", "spea2"])
def test_a_raising_on_generation_leaves_the_last_checkpoint(algorithm, tmp_path):
    path = tmp_path / "x.ckpt"

    def observe(generation, *_):
        if generation == 6:
            raise RuntimeError("boom")
        return True

    with pytest.raises(RuntimeError, match="boom"):
        quorlane.run(nsga2(8, 2, 50, algorithm=algorithm), never_called, problem=ZDT1, checkpoint=path,
                      checkpoint_every=5, on_generation=observe)
    # The file holds generation 5: a stop at 5 ends at once.
    kept = quorlane.run(nsga2(8, 2, 5, algorithm=algorithm), never_called, problem=ZDT1, resume=path)
    assert kept["generations"] == 5 and kept["seconds"] == 0


def test_checkpoint_every_zero_is_refused(tmp_path):
    with pytest.raises(ValueError, match="checkpoint_every"):
        quorlane.run(nsga2(8, 2, 5), never_called, problem=ZDT1, checkpoint=tmp_path / "x", checkpoint_every=0)
