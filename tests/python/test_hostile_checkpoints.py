"""Hostile checkpoint files (tests/data/hostile_checkpoints, written by make_corpus.py
there): each is refused by `run(resume=...)` with its fixed message before anything
runs, and the checkpoint target is left alone."""

import builtins
import json
import pathlib
import resource
import struct

import numpy as np
import pytest

import quorlane

CORPUS = pathlib.Path(__file__).resolve().parents[1] / "data" / "hostile_checkpoints"
MANIFEST = json.loads((CORPUS / "manifest.json").read_text())

XOR_IN = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
XOR_OUT = np.array([0.0, 1.0, 1.0, 0.0])
FITNESS = {
    "koza1": quorlane.RegressionProblem("Koza-1"),
    "squares": lambda x: float((np.asarray(x, dtype=float) ** 2).sum()),
    "xor": lambda net: 4.0 - float(((net.feed_forward().activate(XOR_IN)[:, 0] - XOR_OUT) ** 2).sum()),
}


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def padded(image, byte, count):
    """The image with `count` bytes `byte` appended to its payload, framed again."""
    v = image[8]
    (n,) = struct.unpack_from("<H", image, 9 + v)
    head = 11 + v + n
    (p,) = struct.unpack_from("<Q", image, head)
    body = image[8:head] + struct.pack("<Q", p + count) + image[head + 8:-8] + bytes([byte]) * count
    h = fnv1a64(body[:len(body) - count])
    for _ in range(count):
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return b"quorlane" + body + struct.pack("<Q", h)


def test_the_corpus_holds_every_file_of_the_manifest():
    on_disk = {p.name for p in CORPUS.glob("*.ckpt")}
    assert on_disk == {case["file"] for case in MANIFEST}


@pytest.mark.parametrize("case", MANIFEST, ids=[case["file"] for case in MANIFEST])
def test_a_hostile_checkpoint_is_refused_with_its_message(case, tmp_path):
    image = (CORPUS / case["file"]).read_bytes()
    if case["pad_payload"]:
        image = padded(image, 0x08, case["pad_payload"])
    source = tmp_path / "hostile.ckpt"
    source.write_bytes(image)
    target = tmp_path / "target.ckpt"
    target.write_bytes(b"left alone")
    calls = []
    fitness = FITNESS[case["fitness"]]
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with pytest.raises(getattr(builtins, case["exception"])) as caught:
        quorlane.run(case["config"], lambda x: calls.append(1) or fitness(x), resume=source, checkpoint=target,
                      checkpoint_every=1)
    assert str(caught.value) == case["message"].format(path=source)
    assert not calls
    assert target.read_bytes() == b"left alone"
    # No length in the file is trusted for an allocation: the peak memory barely moves.
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - peak < 64 * 1024
