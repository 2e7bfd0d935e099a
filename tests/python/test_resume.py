"""Checkpoints and resume of the genetic algorithm, differential evolution and the
island models: a run stopped and resumed ends exactly where an unbroken run ends,
and every way a resume can fail says so before anything runs."""

import json
import os
import pickle
import shutil
import struct
import subprocess
import sys
import time

import numpy as np
import pytest

import quorlane
from resume_support import check_resume_matches_unbroken, without_seconds
from thread_support import interrupt_after

SELECT = {"type": "tournament", "size": 2}

# Per genome kind: the genome, the GA's operators, a fitness, the sense.
KINDS = {
    "real": ({"type": "real", "bounds": [[-5, 5]] * 3},
             {"crossover": {"type": "simulated_binary", "eta": 15},
              "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}},
             lambda x: float(((x - 1) ** 2).sum()), "minimize"),
    "integer": ({"type": "integer", "bounds": [[-9, 9]] * 4},
                {"crossover": {"type": "uniform"}, "mutate": {"type": "uniform", "rate": 0.3}},
                lambda x: float(np.abs(x - 3).sum()), "minimize"),
    "binary": ({"type": "binary", "length": 70}, {"crossover": {"type": "point", "points": 2},
                                                  "mutate": {"type": "bit_flip", "count": 1}},
               lambda x: float(x.sum()), "maximize"),
    "permutation": ({"type": "permutation", "length": 7}, {"crossover": {"type": "partially_mapped"},
                                                           "mutate": {"type": "swap", "count": 1}},
                    lambda x: float(np.abs(x - np.arange(7)[::-1]).sum()), "minimize"),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-5, 5]] * 3, "initial_step": 0.2},
                      {"crossover": {"type": "uniform"}, "mutate": {"type": "self_adaptive"}},
                      lambda x: float(((x - 1) ** 2).sum()), "minimize"),
}


def ga(kind, seed=11, size=12, **more):
    algorithm = {"type": "ga", "population_size": size, "select": SELECT, **KINDS[kind][1], **more}
    if seed is not None:
        algorithm["seed"] = seed
    return algorithm


def de(seed=12, **more):
    algorithm = {"type": "de", "population_size": 10, **more}
    if seed is not None:
        algorithm["seed"] = seed
    return algorithm


def islands(members, seed=5):
    algorithm = {"type": "islands", "islands": members, "interval": 2, "migrants": 1, "topology": "random"}
    if seed is not None:
        algorithm["seed"] = seed
    return algorithm


def text(kind, algorithm, generations, indent=None):
    genome, _, _, sense = KINDS[kind]
    return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": [sense],
                       "stop": {"generations": generations}}, indent=indent)


# DE with SHADE and restarts that do happen within the run, and L-SHADE.
SHADE_RESTARTS = {"control": {"memory": 4}, "restarts": {"tolerance": 1e-3, "patience": 2}}
L_SHADE = {"l_shade": 300, "population_size": 12}

SETUPS = {
    **{f"ga-{kind}": (kind, lambda seed, pb, k=kind: ga(k, seed, parallel_breeding=pb)) for kind in KINDS},
    "de-shade-restarts": ("real", lambda seed, pb: de(seed, parallel_breeding=pb, **SHADE_RESTARTS)),
    "de-l-shade": ("real", lambda seed, pb: de(seed, parallel_breeding=pb, **L_SHADE)),
    "islands-ga": ("binary", lambda seed, pb: islands(
        [ga("binary", None if seed is None else seed + i, 8 + 2 * i, parallel_breeding=pb) for i in range(3)],
        seed)),
    "islands-de": ("real", lambda seed, pb: islands(
        [de(None if seed is None else seed + i, parallel_breeding=pb, **SHADE_RESTARTS) for i in range(2)], seed)),
}
MODES = {"serial": {}, "parallel": {"parallel": True}, "parallel_breeding": {}}


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("setup", SETUPS)
def test_a_resumed_run_ends_where_an_unbroken_one_ends(setup, mode, tmp_path):
    kind, make = SETUPS[setup]
    algorithm = make(21, mode == "parallel_breeding")
    fitness = KINDS[kind][2]
    kwargs = MODES[mode]
    check_resume_matches_unbroken(lambda generations: text(kind, algorithm, generations), fitness, tmp_path, 5, 12,
                                  **kwargs)


@pytest.mark.parametrize("setup", ["ga-real", "de-shade-restarts", "islands-ga"])
def test_an_unseeded_run_resumes_with_the_seed_it_drew(setup, tmp_path):
    kind, make = SETUPS[setup]
    config = text(kind, make(None, False), 10)
    fitness = KINDS[kind][2]
    live, copy, rest = tmp_path / "live", tmp_path / "copy", tmp_path / "rest"

    def keep_a_copy(generation, *_):
        if generation == 4:
            shutil.copyfile(live, copy)
        return True

    unbroken = quorlane.run(config, fitness, checkpoint=live, checkpoint_every=1, on_generation=keep_a_copy)
    resumed = quorlane.run(config, fitness, checkpoint=rest, checkpoint_every=1, resume=copy)
    assert without_seconds(resumed) == without_seconds(unbroken)
    assert rest.read_bytes() == live.read_bytes()


# The resume step and the resume file.

GA_TEXT = text("real", ga("real"), 6)
FITNESS = KINDS["real"][2]
OTHER = ("{} was saved by a run with other settings: resume with the genome, objectives and algorithm settings "
         "that saved it (the fitness function, the stop conditions, the callbacks and the checkpoint can change)")


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def reframed(image, version):
    """The same checkpoint as if another version had written it."""
    body = image[8:-8]
    length = body[0]
    body = bytes([len(version)]) + version + body[1 + length:]
    return image[:8] + body + struct.pack("<Q", fnv1a64(body))


def resealed(image, pad=0, length=None):
    """The checkpoint with `pad` zero bytes after its payload, its payload length
    field set to `length` (else to the payload it then has) and its checksum made
    again: larger than any frame's head."""
    body = image[8:-8] + bytes(pad)
    at = 1 + body[0]
    at += 2 + struct.unpack_from("<H", body, at)[0]
    stored = len(body) - at - 8 if length is None else length
    body = body[:at] + struct.pack("<Q", stored) + body[at + 8:]
    return image[:8] + body + struct.pack("<Q", fnv1a64(body))


@pytest.fixture(scope="module")
def saved(tmp_path_factory):
    path = tmp_path_factory.mktemp("saved") / "ga.ckpt"
    quorlane.run(GA_TEXT, FITNESS, checkpoint=path, checkpoint_every=3)
    return path.read_bytes()


def edited(**changes):
    genome, operators, _, sense = KINDS["real"]
    record = {"genome": genome, "algorithm": ga("real"), "objectives": [sense], "stop": {"generations": 6}}
    for key, value in changes.items():
        record[key] = value
    return record


def reordered(record):
    return json.dumps(dict(reversed(list(record.items()))), indent=3)


REFUSALS = [
    ("empty file", lambda image: b"", GA_TEXT, "can't resume from {}: checkpoint: not a quorlane checkpoint"),
    ("magic only", lambda image: b"quorlane\x01\x02", GA_TEXT, "can't resume from {}: checkpoint: truncated"),
    ("cut short", lambda image: image[:40], GA_TEXT,
     "can't resume from {}: checkpoint: corrupted or truncated: the checksum doesn't match"),
    ("another version", lambda image: reframed(image, b"0.13.0"), GA_TEXT,
     "can't resume from {}: checkpoint: saved by quorlane 0.13.0, but this is quorlane 0.13.1: a checkpoint "
     "resumes with the version that saved it"),
    # Larger than any frame's head: refused from the head and the checksum, never held.
    ("no checkpoint, grown", lambda image: b"Quorlane" + bytes(300_000), GA_TEXT,
     "can't resume from {}: checkpoint: not a quorlane checkpoint"),
    ("another version, grown", lambda image: reframed(resealed(image, 300_000), b"0.13.0"), GA_TEXT,
     "can't resume from {}: checkpoint: saved by quorlane 0.13.0, but this is quorlane 0.13.1: a checkpoint "
     "resumes with the version that saved it"),
    ("a payload length past the file", lambda image: resealed(image, 300_000, 2 ** 64 - 1), GA_TEXT,
     "can't resume from {}: checkpoint: truncated"),
    ("a payload length past the file, cut short", lambda image: resealed(image, 300_000, 2 ** 40)[:-1], GA_TEXT,
     "can't resume from {}: checkpoint: corrupted or truncated: the checksum doesn't match"),
    ("grown, a changed byte", lambda image: resealed(image, 300_000)[:-9] + b"\x01" + resealed(image, 300_000)[-8:],
     GA_TEXT, "can't resume from {}: checkpoint: corrupted or truncated: the checksum doesn't match"),
    ("grown, another algorithm", lambda image: resealed(image, 300_000, 5), text("real", de(), 6), OTHER),
    ("another algorithm", lambda image: image,
     text("real", de(), 6), OTHER),
    ("another population size", lambda image: image, json.dumps(edited(algorithm=ga("real", size=14))), OTHER),
    ("another seed", lambda image: image, json.dumps(edited(algorithm=ga("real", seed=12))), OTHER),
    ("another objective", lambda image: image, json.dumps(edited(objectives=["maximize"])), OTHER),
    ("another bound", lambda image: image,
     json.dumps(edited(genome={"type": "real", "bounds": [[-5, 5]] * 2 + [[-5, 6]]})), OTHER),
    ("a default written out", lambda image: image,
     json.dumps(edited(algorithm=ga("real", mutation_rate=1.0))), OTHER),
]


@pytest.mark.parametrize("why, damage, config, message", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_resume_refusals(why, damage, config, message, saved, tmp_path):
    source = tmp_path / "resume.ckpt"
    source.write_bytes(damage(saved))
    target = tmp_path / "target.ckpt"
    target.write_bytes(b"left alone")
    calls = []
    with pytest.raises(ValueError) as caught:
        quorlane.run(config, lambda x: calls.append(1) or 0.0, resume=source, checkpoint=target, checkpoint_every=1)
    assert str(caught.value) == message.format(source)
    assert not calls
    assert target.read_bytes() == b"left alone"


def test_a_rate_written_as_an_integer_is_another_setting(tmp_path):
    # The saving run wrote 1, the resuming run writes 1.0.
    path = tmp_path / "rate.ckpt"
    quorlane.run(json.dumps(edited(algorithm=ga("real", mutation_rate=1))), FITNESS, checkpoint=path,
                  checkpoint_every=3)
    with pytest.raises(ValueError, match="was saved by a run with other settings"):
        quorlane.run(json.dumps(edited(algorithm=ga("real", mutation_rate=1.0))), FITNESS, resume=path)


RESUMING = [
    ("the same text", GA_TEXT),
    ("another stop", json.dumps(edited(stop={"generations": 9, "evaluations": 10 ** 6}))),
    ("white space and member order", reordered(edited())),
]


@pytest.mark.parametrize("why, config", RESUMING, ids=[r[0] for r in RESUMING])
def test_what_a_resume_accepts(why, config, saved, tmp_path):
    path = tmp_path / "resume.ckpt"
    path.write_bytes(saved)
    result = quorlane.run(config, FITNESS, resume=path)
    assert result["generations"] >= 6


def test_a_stop_that_already_holds_ends_at_once(tmp_path):
    path = tmp_path / "at40.ckpt"
    config = text("real", ga("real"), 40)
    saved = quorlane.run(config, FITNESS, checkpoint=path, checkpoint_every=7)
    image = path.read_bytes()
    calls = []
    again = quorlane.run(config, lambda x: calls.append(1) or FITNESS(x), resume=path, checkpoint=path,
                          checkpoint_every=1)
    assert not calls
    assert again["generations"] == 40 and again["stop_reason"] == saved["stop_reason"]
    assert without_seconds(again) == without_seconds(saved)
    assert path.read_bytes() == image
    # A higher stop goes on for the difference.
    more = quorlane.run(text("real", ga("real"), 55), FITNESS, resume=path)
    assert more["generations"] == 55


def test_a_configuration_that_cannot_build_fails_with_its_own_error(saved, tmp_path):
    path = tmp_path / "resume.ckpt"
    path.write_bytes(saved)
    with pytest.raises(ValueError, match="population_size"):
        quorlane.run(json.dumps(edited(algorithm=ga("real", size=0))), FITNESS, resume=path)


def test_resume_file_errors(tmp_path):
    with pytest.raises(FileNotFoundError) as missing:
        quorlane.run(GA_TEXT, FITNESS, resume=tmp_path / "missing")
    assert str(missing.value) == "No such file or directory (os error 2)" and missing.value.errno == 2
    with pytest.raises(IsADirectoryError) as directory:
        quorlane.run(GA_TEXT, FITNESS, resume=tmp_path)
    assert str(directory.value) == "Is a directory (os error 21)" and directory.value.errno == 21
    # Which file, as the interpreter's own file functions tell it.
    for error, path in ((missing.value, tmp_path / "missing"), (directory.value, tmp_path)):
        assert error.filename == str(path) and error.filename2 is None
        assert error.strerror == os.strerror(error.errno)
        # Another process has no class of this module: it gets the interpreter's own.
        again = pickle.loads(pickle.dumps(error))
        assert type(again) is type(error).__mro__[1] and isinstance(error, type(again))
        assert (again.errno, again.strerror, again.filename) == (error.errno, error.strerror, error.filename)
    assert type(missing.value) is type(_raised(lambda: quorlane.run(GA_TEXT, FITNESS, resume=tmp_path / "none")))
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    for special in (fifo, "/dev/zero"):
        with pytest.raises(ValueError) as caught:
            quorlane.run(GA_TEXT, FITNESS, resume=special)
        assert str(caught.value) == f"can't resume from {special}: not a regular file"


# When checkpoints are written.

def resumed_generations(path, kind="real", algorithm=None):
    """The generations a checkpoint holds: a resume with a stop of 1 generation ends at once."""
    return quorlane.run(text(kind, algorithm or ga("real"), 1), FITNESS, resume=path)["generations"]


def _raised(call):
    try:
        call()
    except Exception as error:
        return error
    raise AssertionError("nothing raised")


class FsPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


# The system takes a path only up to a NUL: another file would be read, or the target
# written in place without its temporary file.
@pytest.mark.parametrize("wrap", [str, FsPath], ids=["str", "PathLike"])
@pytest.mark.parametrize("argument", ["checkpoint", "resume"])
def test_a_path_with_a_nul_is_refused_before_any_file_is_touched(argument, wrap, saved, tmp_path):
    real = tmp_path / "real.ckpt"
    real.write_bytes(saved)
    given = wrap(f"{real}\x00x")
    kwargs = {"resume": given} if argument == "resume" else {"checkpoint": given, "checkpoint_every": 1}
    calls = []
    with pytest.raises(ValueError) as caught:
        quorlane.run(GA_TEXT, lambda x: calls.append(1) or 0.0, **kwargs)
    assert str(caught.value) == "embedded null byte"
    assert str(caught.value) == str(_raised(lambda: open(given)))
    assert not calls
    assert os.listdir(tmp_path) == ["real.ckpt"] and real.read_bytes() == saved


# A file of gigabytes (sparse: it takes no disk) whose first bytes are not a
# checkpoint's is refused from them: the run has less memory than the file is long.
LARGE_FILE_RUN = """
import resource, sys
import quorlane
limit = 3 << 30
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
try:
    quorlane.run(sys.argv[1], None, problem='{"type": "sphere", "dimensions": 3}', resume=sys.argv[2])
except Exception as error:
    print(type(error).__name__, error)
"""


def test_a_large_file_that_is_no_checkpoint_is_refused_from_its_first_bytes(tmp_path):
    path = tmp_path / "large.bin"
    with open(path, "wb") as out:
        out.write(b"PK\x03\x04")
        out.truncate(6 << 30)
    config = json.dumps(edited(genome={"type": "real", "bounds": [[-5, 5]] * 3}))
    done = subprocess.run([sys.executable, "-c", LARGE_FILE_RUN, config, str(path)], capture_output=True, text=True,
                          timeout=120)
    expected = f"ValueError can't resume from {path}: checkpoint: not a quorlane checkpoint"
    assert done.stdout.strip() == expected, done.stderr


def test_an_interrupt_stops_the_checksum_of_a_large_file(tmp_path):
    # The magic, then zeros: no frame of this version, so the whole file goes through the
    # checksum, block by block, for the refusal (16 GB: half a minute or more).
    path = tmp_path / "large.ckpt"
    with open(path, "wb") as out:
        out.write(b"quorlane")
        out.truncate(16 << 30)
    timer, sent = interrupt_after(1.0)
    try:
        with pytest.raises(KeyboardInterrupt):
            quorlane.run(GA_TEXT, FITNESS, resume=path, checkpoint=tmp_path / "run.ckpt", checkpoint_every=1)
        assert sent and time.monotonic() - sent[0] < 1.0
    finally:
        timer.cancel()
    assert os.listdir(tmp_path) == ["large.ckpt"]


def test_a_failing_fitness_leaves_the_last_checkpoint(tmp_path):
    path = tmp_path / "x.ckpt"
    generations = []

    def failing(x):
        if generations and generations[-1] == 6:
            raise RuntimeError("boom")
        return FITNESS(x)

    with pytest.raises(RuntimeError, match="boom"):
        quorlane.run(text("real", ga("real"), 50), failing, checkpoint=path, checkpoint_every=5,
                      on_generation=lambda g, *_: generations.append(g) or True)
    assert generations[-1] == 6
    assert resumed_generations(path) == 5


def test_on_generation_stopping_saves_that_generation(tmp_path):
    path = tmp_path / "x.ckpt"
    result = quorlane.run(text("real", ga("real"), 50), FITNESS, checkpoint=path, checkpoint_every=5,
                           on_generation=lambda g, *_: g < 7)
    assert result["generations"] == 7
    assert resumed_generations(path) == 7


def test_a_missing_directory_is_an_os_error(tmp_path):
    path = tmp_path / "none" / "x.ckpt"
    with pytest.raises(OSError) as caught:
        quorlane.run(GA_TEXT, FITNESS, checkpoint=path, checkpoint_every=2)
    assert str(caught.value) == f"checkpoint: can't create {path}.tmp: No such file or directory (os error 2)"


# A reader of the file written from its documented layout alone: it takes a GA
# checkpoint over real genomes apart field by field and writes it back.

class Fields:
    def __init__(self, data):
        self.data, self.at, self.parts = data, 0, []

    def raw(self, n):
        chunk = self.data[self.at:self.at + n]
        assert len(chunk) == n
        self.at += n
        self.parts.append(("raw", chunk))
        return chunk

    def varint(self):
        value, shift = 0, 0
        while True:
            byte = self.data[self.at]
            self.at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                break
        self.parts.append(("varint", value))
        return value

    def f64(self):
        return struct.unpack("<d", self.raw(8))[0]

    def seq(self, element):
        return [element() for _ in range(self.varint())]

    def option(self, element):
        return element() if self.varint() == 1 else None

    def sampler(self):
        form = self.varint()
        if form in (3, 4):
            self.varint()
        if form == 4:
            self.f64()
        return form

    def individual(self):
        genes = self.seq(self.f64)
        fitness = self.option(lambda: (self.f64(), self.f64()))
        return genes, fitness, self.varint()

    def ga_real(self):
        state = {"bounds": self.seq(lambda: (self.f64(), self.f64()))}
        state["select"] = self.varint()
        assert state["select"] == 0
        state["tournament"] = self.varint()
        state["crossover"] = self.varint()
        assert state["crossover"] == 3
        state["eta"] = self.f64()
        state["mutate"] = self.varint()
        assert self.varint() == 0  # a rate per gene
        self.sampler()
        state["mutation_eta"] = self.f64()
        state["objective"] = self.varint()
        state["population_size"] = self.varint()
        state["rates"] = (self.f64(), self.f64())
        state["samplers"] = (self.sampler(), self.sampler())
        state["scheme"] = (self.varint(), self.varint())
        state["seed"] = self.varint()
        self.raw(32)
        self.varint(), self.varint()
        self.option(self.f64)
        state["parallel_breeding"] = self.raw(1)
        state["population"] = self.seq(self.individual)
        state["offspring"] = self.seq(self.individual)
        state["discarded"] = self.seq(self.individual)
        state["memetic"] = self.option(lambda: (self.varint(), self.varint()))
        state["memetic_parents"] = self.seq(self.varint)
        state["evaluated"] = self.varint()
        state["asked"] = self.raw(1)
        state["asked_indices"] = self.seq(self.varint)
        state["generation"] = self.varint()
        state["evaluations"] = self.varint()
        state["best"] = self.option(self.individual)
        state["best_generation"] = self.varint()
        return state

    def written(self):
        out = bytearray()
        for kind, value in self.parts:
            if kind == "raw":
                out += value
                continue
            while True:
                byte = value & 0x7F
                value >>= 7
                out.append(byte | (0x80 if value else 0))
                if not value:
                    break
        return bytes(out)


def test_a_ga_checkpoint_read_by_its_layout(tmp_path):
    path = tmp_path / "ga.ckpt"
    result = quorlane.run(GA_TEXT, FITNESS, checkpoint=path, checkpoint_every=4)
    image = path.read_bytes()
    fields = Fields(image)
    assert fields.raw(8) == b"quorlane"
    assert fields.raw(fields.raw(1)[0]) == b"0.13.1"
    name_length = struct.unpack("<H", fields.raw(2))[0]
    assert fields.raw(name_length).decode().startswith("_quorlane::checkpoint::Saved<'_, quorlane::algorithm::ga::Ga<")
    payload_length = struct.unpack("<Q", fields.raw(8))[0]
    start = fields.at
    settings = fields.raw(fields.varint()).decode()
    assert "stop" not in json.loads(settings)
    state = fields.ga_real()
    assert fields.at - start == payload_length
    checksum = struct.unpack("<Q", fields.raw(8))[0]
    assert fields.at == len(image) and checksum == fnv1a64(image[8:-8])
    assert fields.written() == image

    assert state["bounds"] == [(-5.0, 5.0)] * 3
    assert (state["objective"], state["population_size"], state["seed"]) == (1, 12, 11)
    assert state["scheme"] == (0, 1) and state["rates"] == (0.9, 1.0) and state["samplers"] == (3, 1)
    assert len(state["population"]) == 12 and state["offspring"] == [] and state["memetic"] is None
    assert state["evaluated"] == 1 and state["asked"] == b"\x00"
    assert (state["generation"], state["evaluations"]) == (result["generations"], result["evaluations"])
    assert state["best"][1][0] == result["best_fitness"]
