import json
import os

import pytest

import quorlane
from run_support import BOUNDS, config, sphere_problem

GOOD = config("cmaes", {"generations": 2})
# An algorithm without control yet.
BO_RUN = config({"type": "bo"}, {"generations": 2})
NSGA2 = {"type": "nsga2", "population_size": 10,
         "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                       "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.1}}}


def raw(genome=None, algorithm=None, objectives=("minimize",), stop=None):
    return json.dumps({"genome": genome or {"type": "real", "bounds": BOUNDS},
                       "algorithm": algorithm or {"type": "cmaes", "seed": 1},
                       "objectives": list(objectives), "stop": {"generations": 2} if stop is None else stop})


class PathLike:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


# (config, keyword arguments, exception type, message, the parameter its note names)
CASES = [
    # the configuration as JSON, with the path of the member at fault
    ("not json", {}, ValueError, "invalid setting `.`: expected ident at line 1 column 2", None),
    ('{"genome": {"type": "real", "bounds": [[0, 1]]}', {}, ValueError,
     "invalid setting `.`: EOF while parsing an object at line 1 column 47", None),
    (raw() + "\n x", {}, ValueError, "trailing characters at line 2 column 2", None),
    ('{"genome": 1}', {}, ValueError, "invalid setting `genome`: invalid type: integer `1`, expected internally "
     "tagged enum Genome at line 1 column 12", None),
    ('{"algorithm": {"type": "simplex"}}', {}, ValueError,
     "invalid setting `algorithm.type`: unknown variant `simplex`, expected one of `ga`, `neat`, `de`, `es`, "
     "`islands`, `cmaes`, `pso`, `open_es`, `local_search`, `first_order`, `bo`, `nelder_mead`, `mma`, `lbfgsb`, "
     "`continuation`, `nsga2`, `nsga3`, `spea2`, `moead`, `sms_emoa` at line 1 column 32", None),
    # the stop conditions
    (raw(stop={}), {}, ValueError,
     "a run needs a stop condition: generations, evaluations, target, time or stagnation", None),
    (raw(stop={"stagnation": 0, "generations": 5}), {}, ValueError, "`stagnation` must be at least 1 generation", None),
    (raw(stop={"seconds": -1.0}), {}, ValueError,
     "`time` of -1 seconds: cannot convert float seconds to Duration: value is negative", None),
    (raw(stop={"seconds": 2.0 ** 64}), {}, ValueError,
     "`time` of 18446744073709552000 seconds: cannot convert float seconds to Duration: value is either too big "
     "or NaN", None),
    (raw(stop={"target": 1.0}, objectives=("minimize", "minimize"), algorithm=NSGA2), {}, ValueError,
     "`target` needs a single objective", None),
    # the number of objectives, checked before any setting of the algorithm
    (raw(objectives=("minimize", "maximize")), {}, ValueError,
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several", None),
    (raw(objectives=(), algorithm={"type": "pso"}), {}, ValueError,
     "this algorithm optimizes one objective, not 0; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several", None),
    (raw(objectives=("maximize", "maximize"), algorithm={"type": "de", "population_size": 3}), {}, ValueError,
     "this algorithm optimizes one objective, not 2; use Nsga2, Nsga3, Spea2, Moead or SmsEmoa for several", None),
    (raw(algorithm=NSGA2), {}, ValueError, "multi-objective algorithms take 2 to 6 objectives, not 1", None),
    (raw(algorithm=NSGA2, objectives=["minimize"] * 7), {}, ValueError,
     "multi-objective algorithms take 2 to 6 objectives, not 7", None),
    # the genome, reported before anything about the algorithm
    (raw(genome={"type": "real", "bounds": [[1.0, 0.0]]}, algorithm={"type": "neat"}), {}, ValueError,
     "invalid setting `Real.bounds`: the range of gene 0 is empty: 1.0..=0.0", None),
    (raw(genome={"type": "binary", "length": 0}), {}, ValueError,
     "invalid setting `Binary.length`: a binary genome needs at least 1 bit", None),
    (raw(algorithm={"type": "neat"}), {}, ValueError, "Neat evolves its own networks: it takes no genome", None),
    # the algorithms' own settings
    (raw(algorithm={"type": "pso"}), {}, ValueError, "`population_size` is needed", None),
    (raw(algorithm={"type": "de", "population_size": 3}), {}, ValueError,
     "invalid setting `population_size`: differential evolution needs at least 4 individuals, got 3", None),
    (raw(algorithm={"type": "open_es", "population_size": 4, "initial_mean": [0.0]}), {}, ValueError,
     "invalid setting `initial_mean`: expected 4 genes, got 1", None),
    (raw(algorithm={"type": "ga", "population_size": 8, "select": {"type": "tournament", "size": 0},
                    "crossover": {"type": "order"}, "mutate": {"type": "swap", "count": 1}}), {}, ValueError,
     "invalid setting `Tournament.size`: must be between 1 and 16777216, got 0", None),
    (raw(algorithm={"type": "ga", "population_size": 8, "select": {"type": "tournament", "size": 2},
                    "crossover": {"type": "order"}, "mutate": {"type": "swap", "count": 1}}), {}, ValueError,
     "OrderCrossover doesn't work with real genomes; use SimulatedBinaryCrossover, BlendCrossover, "
     "ArithmeticCrossover, UniformCrossover, PointCrossover or NoCrossover", None),
    # arguments of the wrong type, with the note naming them
    (1, {}, TypeError, "'int' object is not an instance of 'str'", "config"),
    (GOOD, {"batch": None}, TypeError, "'None' is not an instance of 'bool'", "batch"),
    (GOOD, {"parallel": 1}, TypeError, "'int' object is not an instance of 'bool'", "parallel"),
    (GOOD, {"problem": b"{}"}, TypeError, "'bytes' object is not an instance of 'str'", "problem"),
    (GOOD, {"checkpoint": 3, "checkpoint_every": 1}, TypeError,
     "expected str, bytes or os.PathLike object, not int", "checkpoint"),
    (GOOD, {"checkpoint": b"c", "checkpoint_every": 1}, TypeError,
     "expected a str or an os.PathLike of str, not bytes", "checkpoint"),
    (GOOD, {"resume": PathLike(b"r")}, TypeError, "expected a str or an os.PathLike of str, not bytes", "resume"),
    (GOOD, {"checkpoint": "c", "checkpoint_every": 1.5}, TypeError,
     "'float' object cannot be interpreted as an integer", "checkpoint_every"),
    (GOOD, {"constraints": None}, TypeError, "'NoneType' object cannot be interpreted as an integer", "constraints"),
    (GOOD, {"constraints": -1}, OverflowError, "can't convert negative int to unsigned", "constraints"),
    (GOOD, {"combined_gradient": "yes"}, TypeError, "'str' object is not an instance of 'bool'", "combined_gradient"),
    # the pairs and files of the arguments
    (GOOD, {"checkpoint_every": 3}, ValueError, "checkpoint and checkpoint_every go together", None),
    (GOOD, {"checkpoint": "c"}, ValueError, "checkpoint and checkpoint_every go together", None),
    # the built-in problem against the configuration
    (GOOD, {"problem": "nope"}, ValueError, "invalid problem `.`: expected ident at line 1 column 2", None),
    (GOOD, {"problem": sphere_problem(3)}, ValueError, "Sphere has 3 dimensions, but the genome has 4 genes", None),
    (raw(objectives=["maximize"]), {"problem": sphere_problem()}, ValueError,
     "Sphere minimizes its objective: pass objective=\"minimize\" (the problem's objective)", None),
    (raw(objectives=["minimize"] * 2, algorithm=NSGA2), {"problem": sphere_problem()}, ValueError,
     "Sphere has one objective: use a single-objective algorithm", None),
    (raw(genome={"type": "binary", "length": 4}), {"problem": sphere_problem()}, ValueError,
     "Sphere needs a Real genome", None),
    (raw(genome={"type": "real", "bounds": [[0, 1]] * 5}, objectives=["maximize"]),
     {"problem": json.dumps({"type": "one_max", "bits": 5})}, ValueError, "OneMax needs a Binary genome", None),
    (GOOD, {"problem": json.dumps({"type": "balance", "poles": 1})}, ValueError,
     "invalid problem `poles`: unknown field `poles`, expected one of `task`, `network`, `fitness`, `steps`", None),
    # what this version does not carry out yet is refused, never ignored
    (raw(algorithm={"type": "islands", "islands": []}), {}, ValueError,
     "invalid setting `islands`: at least 2 islands, got 0", None),
]


@pytest.mark.parametrize("text, kwargs, error, message, note", CASES)
def test_refusals(text, kwargs, error, message, note):
    with pytest.raises(error) as caught:
        quorlane.run(text, lambda x: 0.0, **kwargs)
    assert type(caught.value) is error
    assert str(caught.value) == message
    assert getattr(caught.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)


def test_resume_file(tmp_path):
    # The file is read before anything else is built; without it, the system's error.
    with pytest.raises(FileNotFoundError):
        quorlane.run(GOOD, None, resume=tmp_path / "missing", problem="not a problem")
    saved = tmp_path / "saved"
    saved.write_bytes(b"\x00\x01")
    with pytest.raises(ValueError) as caught:
        quorlane.run(BO_RUN, None, resume=PathLike(os.fspath(saved)))
    assert str(caught.value) == f"can't resume from {os.fspath(saved)}: checkpoint: not a quorlane checkpoint"


def test_argument_matching():
    with pytest.raises(TypeError, match=r"^run\(\) missing 1 required positional argument: 'fitness'$"):
        quorlane.run(GOOD)
    with pytest.raises(TypeError, match=r"^run\(\) got an unexpected keyword argument 'generations'$"):
        quorlane.run(GOOD, None, generations=3)


def test_none_is_omitted_where_allowed():
    # None stands for an omitted optional callable, problem, path or count.
    result = quorlane.run(GOOD, lambda x: 1.0, on_generation=None, problem=None, control=None, checkpoint=None,
                           checkpoint_every=None, resume=None, gradient=None, on_stage=None, on_stage_finished=None)
    assert result["best_fitness"] == 1.0


GA_BITS = {"type": "ga", "population_size": 2 ** 20, "seed": 1, "select": {"type": "tournament", "size": 2},
           "crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "count": 1}}
GA_REALS = {"type": "ga", "population_size": 2 ** 20, "seed": 1, "select": {"type": "tournament", "size": 2},
            "crossover": {"type": "simulated_binary", "eta": 15.0}, "mutate": {"type": "polynomial", "eta": 20.0,
                                                                               "rate": 0.1}}
BITS_TOO_MANY = ("invalid setting `population_size`: 1048576 individuals of 1048576 bits need 17179869184 words, "
                 "above the limit of 134217728")


# A population times its genome above 2^27 values (or words of bits) is refused before
# anything is allocated: 2^20 bit strings of 2^20 bits would take 128 GiB.
@pytest.mark.parametrize("genome, algorithm, message", [
    ({"type": "binary", "length": 2 ** 20}, GA_BITS, BITS_TOO_MANY),
    ({"type": "real", "bounds": [[0, 1]] * 1024}, GA_REALS,
     "invalid setting `population_size`: 1048576 individuals of 1024 genes need 1073741824 values, above the limit "
     "of 134217728"),
    ({"type": "binary", "length": 2 ** 20}, {"type": "islands", "islands": [GA_BITS, GA_BITS]}, BITS_TOO_MANY),
    # each member under the cap, together above it: refused at the member too many
    ({"type": "real", "bounds": [[0, 1]] * 1024},
     {"type": "islands", "islands": [dict(GA_REALS, population_size=2 ** 16)] * 3},
     "invalid setting `islands`: 196608 individuals of 1024 genes need 201326592 values, above the limit of "
     "134217728"),
], ids=["ga-binary", "ga-real", "islands", "islands-together"])
def test_tables_above_the_storage_cap(genome, algorithm, message):
    text = json.dumps({"genome": genome, "algorithm": algorithm, "objectives": ["maximize"],
                       "stop": {"generations": 1}})
    with pytest.raises(ValueError) as caught:
        quorlane.run(text, lambda x: 0.0)
    assert str(caught.value) == message
