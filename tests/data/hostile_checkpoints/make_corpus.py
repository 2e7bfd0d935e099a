"""Writes the hostile checkpoint corpus beside this script: each file is a checkpoint of
a tiny run with one field made hostile (its frame and checksum made right again, so the
reader gets past the frame), and manifest.json says which run resumes from it and what
the refusal says. Regenerate with the module on the path:

    PYTHONPATH=build/dev/python .venv/bin/python tests/data/hostile_checkpoints/make_corpus.py

The fields are found by walking the layout from the payload's start, or by a pattern
that must match exactly once."""

import json
import math
import pathlib
import re
import struct
import sys
import tempfile

import quorlane

HERE = pathlib.Path(__file__).resolve().parent
U64_MAX = 2 ** 64 - 1
REJECTED = "Deserialization Error"
END = "Hit the end of buffer, expected more data"


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def frame(version, name, payload, length=None):
    body = bytes([len(version)]) + version + struct.pack("<H", len(name)) + name
    body += struct.pack("<Q", len(payload) if length is None else length) + payload
    return b"quorlane" + body + struct.pack("<Q", fnv1a64(body))


def unframe(image):
    """(version, type name, payload) of a checkpoint image."""
    v = image[8]
    version = image[9:9 + v]
    (n,) = struct.unpack_from("<H", image, 9 + v)
    name = image[11 + v:11 + v + n]
    (p,) = struct.unpack_from("<Q", image, 11 + v + n)
    payload = image[19 + v + n:19 + v + n + p]
    assert len(payload) == p and 27 + v + n + p == len(image)
    return version, name, payload


class Walk:
    """A cursor over a payload, reading the encodings the files use."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def varint(self):
        value, shift = 0, 0
        while True:
            byte = self.data[self.at]
            self.at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                return value

    def skip(self, n):
        self.at += n

    def f64s(self, n):
        self.skip(8 * n)

    def string(self):
        self.skip(self.varint())

    def option(self, read):
        if self.data[self.at] == 1:
            self.at += 1
            read()
        else:
            assert self.data[self.at] == 0
            self.at += 1

    def rng(self):
        self.skip(32)
        self.varint()
        self.varint()
        self.option(lambda: self.f64s(1))


def only_match(pattern, data):
    found = list(re.finditer(pattern, data, re.DOTALL))
    assert len(found) == 1, (pattern, len(found))
    return found[0]


# The runs whose checkpoints are made hostile: (genome, algorithm, objectives, fitness name).
RUNS = {
    "ga_real": ({"type": "real", "bounds": [[-5, 5]] * 3},
                {"type": "ga", "population_size": 6, "seed": 3, "select": {"type": "tournament", "size": 2},
                 "crossover": {"type": "simulated_binary", "eta": 15},
                 "mutate": {"type": "polynomial", "eta": 20, "rate": 0.3}}, ["minimize"], "squares"),
    "ga_binary": ({"type": "binary", "length": 12},
                  {"type": "ga", "population_size": 6, "seed": 3, "select": {"type": "tournament", "size": 2},
                   "crossover": {"type": "uniform"}, "mutate": {"type": "bit_flip", "count": 1}},
                  ["minimize"], "squares"),
    "de": ({"type": "real", "bounds": [[-5, 5]] * 3}, {"type": "de", "population_size": 6, "seed": 3},
           ["minimize"], "squares"),
    "cmaes": ({"type": "real", "bounds": [[-5, 5]] * 3}, {"type": "cmaes", "seed": 3}, ["minimize"], "squares"),
    "lbfgsb": ({"type": "real", "bounds": [[-2, 2]] * 4},
               {"type": "lbfgsb", "gradients": "forward", "memory": 3, "seed": 3}, ["minimize"], "squares"),
    "ga_tree": (None, {"type": "ga", "population_size": 6, "seed": 3, "select": {"type": "tournament", "size": 2},
                       "crossover": {"type": "subtree", "internal_rate": 0.8},
                       "mutate": {"type": "subtree", "max_depth": 2}}, ["minimize"], "koza1"),
    "neat": ({"type": "network", "inputs": 2, "outputs": 1},
             {"type": "neat", "population_size": 10, "seed": 3}, ["maximize"], "xor"),
}
GENERATIONS = 3


def tree_genome():
    primitives = json.loads(quorlane.RegressionProblem("Koza-1").primitives()._json())
    return {"type": "gp", "primitives": primitives, "max_depth": 6, "max_size": 40,
            "init": {"type": "ramped_half_and_half", "depths": [1, 3]}}


def config(run):
    genome, algorithm, objectives, _ = RUNS[run]
    genome = genome or tree_genome()
    return json.dumps({"genome": genome, "algorithm": algorithm, "objectives": objectives,
                       "stop": {"generations": GENERATIONS}})


def xor(network):
    import numpy as np
    x = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
    y = np.array([0.0, 1.0, 1.0, 0.0])
    return 4.0 - float(((network.feed_forward().activate(x)[:, 0] - y) ** 2).sum())


def squares(x):
    import numpy as np
    return float((np.asarray(x, dtype=float) ** 2).sum())


def saved(run, folder):
    path = folder / f"{run}.ckpt"
    fitness = {"squares": squares, "xor": xor, "koza1": quorlane.RegressionProblem("Koza-1")}[RUNS[run][3]]
    quorlane.run(config(run), fitness, checkpoint=path,
                  checkpoint_every=GENERATIONS)
    return unframe(path.read_bytes())


def after_settings(payload):
    walk = Walk(payload)
    walk.string()
    return walk


# Each maker takes (version, name, payload) of its run's checkpoint and gives the hostile image.

def with_version(text):
    return lambda version, name, payload: frame(text, name, payload)


def payload_length_max(version, name, payload):
    return frame(version, name, payload, length=U64_MAX)


def string_length_max(version, name, payload):
    return frame(version, name, varint(U64_MAX) + b"abc")


def list_count_max(version, name, payload):
    walk = after_settings(payload)
    return frame(version, name, payload[:walk.at] + varint(U64_MAX) + b"abc")


def select_prefix(version, name, payload):
    """The GA's payload up to its selection; the test pads it with 1 MB of 0x08."""
    walk = after_settings(payload)
    assert walk.varint() == 3
    walk.f64s(6)
    return frame(version, name, payload[:walk.at])


def binary_without_words(version, name, payload):
    # The population: six individuals of one word, 12 bits, a fitness and an age.
    one = rb"\x01(?:[\x80-\xff][\x00-\x7f]|[\x00-\x7f])\x0c\x01.{16}[\x00-\x7f]"
    m = only_match(rb"\x06(" + one + rb")" + one * 5, payload)
    start = m.start(1)
    genome_end = payload.index(b"\x0c\x01", start + 2) + 1
    return frame(version, name, payload[:start] + b"\x00" + varint(U64_MAX) + payload[genome_end:])


def de_population_of_three(version, name, payload):
    one = rb"\x03.{24}\x01.{16}[\x00-\x7f]"
    m = only_match(rb"\x06((?:" + one + rb"){3})(?:" + one + rb"){3}", payload)
    return frame(version, name, payload[:m.start()] + b"\x03" + m.group(1) + payload[m.end():])


def cmaes_eigenvectors_of_two(version, name, payload):
    m = only_match(rb"\x09.{72}(\x09.{72})\x03.{24}\x03.{24}\x03.{24}", payload)
    two = b"\x04" + struct.pack("<4d", 1.0, 0.0, 0.0, 1.0)
    return frame(version, name, payload[:m.start(1)] + two + payload[m.end(1):])


LBFGSB_MEMORY = rb"(\x04\x03)\x0c.{96}\x0c.{96}([\x00-\x7f])[\x00-\x7f]\x09.{72}\x09.{72}\x09.{72}"


def lbfgsb_head_at_memory(version, name, payload):
    m = only_match(LBFGSB_MEMORY, payload)
    return frame(version, name, payload[:m.start(2)] + b"\x03" + payload[m.end(2):])


def lbfgsb_memory_past_u64(version, name, payload):
    m = only_match(LBFGSB_MEMORY, payload)
    sizes = varint(2 ** 33 + 1) + varint(2 ** 32)
    return frame(version, name, payload[:m.start(1)] + sizes + payload[m.end(1):])


def neat_connection_to_missing_node(version, name, payload):
    walk = after_settings(payload)
    assert (walk.varint(), walk.varint(), walk.varint()) == (2, 1, 10)
    walk.varint()  # objective
    walk.f64s(13)
    walk.varint()
    walk.f64s(1)
    walk.varint()
    walk.varint()
    walk.skip(1)
    walk.varint()
    walk.varint()
    walk.varint()  # seed
    walk.rng()
    for _ in range(2):
        for _ in range(3 * walk.varint()):
            walk.varint()
    walk.varint()
    next_node = walk.varint()
    assert walk.varint() == 10  # the population
    assert (walk.varint(), walk.varint()) == (2, 1)
    for _ in range(3 * walk.varint()):
        walk.varint()
    assert walk.varint() > 0  # connections
    walk.varint()
    walk.varint()
    start = walk.at
    walk.varint()
    return frame(version, name, payload[:start] + varint(next_node + 50) + payload[walk.at:])


def tree_node_index_max(version, name, payload):
    """The best tree's last node, a terminal, names primitive 2^32 - 1. The payload ends
    with the best individual (tree, fitness, age) and the generation it was found in."""
    assert payload[-1] < 0x80 and payload[-2] < 0x80 and payload[-19] == 1
    end = len(payload) - 19
    assert payload[end - 2] == 0 and payload[end - 1] < 0x80
    # Not the tail of a constant node (variant 1, type 0, eight bytes).
    assert payload[end - 10:end - 8] != b"\x01\x00"
    return frame(version, name, payload[:end - 1] + varint(2 ** 32 - 1) + payload[end:])


def mutation_skip_log_positive(version, name, payload):
    """The mutation's plan for rate 0.3 draws gaps with ln(0.7); 0.5 in its place would
    draw negative gaps."""
    plans = [at for at in range(len(payload) - 7)
             if abs(struct.unpack_from("<d", payload, at)[0] - math.log(0.7)) < 1e-12]
    assert len(plans) == 1, plans
    at = plans[0]
    return frame(version, name, payload[:at] + struct.pack("<d", 0.5) + payload[at + 8:])


def de_mean_scale_negative(version, name, payload):
    """The adapted locations of F still at their start (0.5, beside a CR of 0.5: the mean
    and the remembered slots) moved far below 0: scale factors drawn around them until
    one is positive would never come."""
    pair = struct.pack("<2d", 0.5, 0.5)
    assert payload.count(pair) >= 2
    return frame(version, name, payload.replace(pair, struct.pack("<2d", -1e10, 0.5)))


# (file, run, maker, message after "can't resume from {path}: checkpoint: ", 0x08 bytes appended at test time)
CASES = [
    ("version_0.13.0.ckpt", "ga_real", with_version(b"0.13.0"),
     "saved by quorlane 0.13.0, but this is quorlane 0.13.1: a checkpoint resumes with the version that saved it", 0),
    ("version_0.13.ckpt", "ga_real", with_version(b"0.13"),
     "saved by quorlane 0.13, but this is quorlane 0.13.1: a checkpoint resumes with the version that saved it", 0),
    ("version_0.13.10.ckpt", "ga_real", with_version(b"0.13.10"),
     "saved by quorlane 0.13.10, but this is quorlane 0.13.1: a checkpoint resumes with the version that saved it",
     0),
    ("payload_length_max.ckpt", "ga_real", payload_length_max, "truncated", 0),
    ("string_length_max.ckpt", "ga_real", string_length_max, f"doesn't hold an algorithm of this type: {END}", 0),
    ("list_count_max.ckpt", "ga_real", list_count_max, f"doesn't hold an algorithm of this type: {END}", 0),
    ("select_08_prefix.ckpt", "ga_real", select_prefix, f"doesn't hold an algorithm of this type: {REJECTED}",
     1 << 20),
    ("binary_max_bits_no_word.ckpt", "ga_binary", binary_without_words,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("de_population_3.ckpt", "de", de_population_of_three, f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("cmaes_eigenvectors_2x2.ckpt", "cmaes", cmaes_eigenvectors_of_two,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("lbfgsb_head_at_memory.ckpt", "lbfgsb", lbfgsb_head_at_memory,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("lbfgsb_memory_past_u64.ckpt", "lbfgsb", lbfgsb_memory_past_u64,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("tree_node_index_max.ckpt", "ga_tree", tree_node_index_max,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("neat_connection_to_missing_node.ckpt", "neat", neat_connection_to_missing_node,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("mutation_skip_log_positive.ckpt", "ga_real", mutation_skip_log_positive,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
    ("de_mean_scale_negative.ckpt", "de", de_mean_scale_negative,
     f"doesn't hold an algorithm of this type: {REJECTED}", 0),
]


def main():
    with tempfile.TemporaryDirectory() as folder:
        images = {run: saved(run, pathlib.Path(folder)) for run in RUNS}
    manifest = []
    for file, run, maker, message, padding in CASES:
        (HERE / file).write_bytes(maker(*images[run]))
        manifest.append({"file": file, "config": config(run), "fitness": RUNS[run][3], "exception": "ValueError",
                         "message": "can't resume from {path}: checkpoint: " + message, "pad_payload": padding})
    (HERE / "manifest.json").write_text(json.dumps(manifest, indent=1) + "\n")


if __name__ == "__main__":
    sys.exit(main())
