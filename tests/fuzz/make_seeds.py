"""Writes the seeds of the checkpoint fuzz campaigns, one directory per family under the
given root (default build/fuzz/seeds): checkpoints of tiny runs of every saved type the
fuzz target loads (the cases of tests/python/test_resume_sweep.py, stopped after one
generation, at the sweep's stop and at its end), the golden files of the C++ tests, the
hostile corpus and the committed seeds of tests/fuzz/checkpoint_seeds. Each file is
written twice: whole, behind the byte that sends it raw to its type's reader, and as
its payload alone, behind the byte that has the target frame it. With --check BINARY,
the target then runs every seed once and each seed of a written or golden file must
load: a seed that never reaches its decoder is an error. Needs the module on the path:

    PYTHONPATH=build/dev/python .venv/bin/python tests/fuzz/make_seeds.py [ROOT] [--check BINARY]
"""

import argparse
import hashlib
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import quorlane  # noqa: E402
from test_resume_sweep import NAMES, case  # noqa: E402

# The fuzz target's choice of type by its first byte, from its own table
# (checkpoint_families.hpp): below 0xE0, type t is picked by 2t (raw) and 2t + 1
# (framed); from 0xE0 up, by 0xE0 + 2t and 0xE1 + 2t. Each entry: saved type key, family
# of `make fuzz-checkpoint FAMILY=...`; a choice without a saved type of its own has none.
CHOICE = re.compile(r'^\s*\{Range::(low|high), (\d+), "([a-z0-9_]*)", "([a-z0-9_]+)"\},$', re.MULTILINE)
LOW, HIGH = {}, {}
for _range, _t, _key, _family in CHOICE.findall((ROOT / "tests" / "fuzz" / "checkpoint_families.hpp").read_text()):
    (LOW if _range == "low" else HIGH)[int(_t)] = (_key, _family)
# A row the pattern missed would leave its seeds unwritten without a word.
assert sorted(LOW) == list(range(26)) and sorted(HIGH) == list(range(16)), "checkpoint_families.hpp: a row unread"
FAMILIES = {"low": {t: family for t, (_, family) in LOW.items()},
            "high": {t: family for t, (_, family) in HIGH.items()}}
LOW = {t: entry for t, entry in LOW.items() if entry[0]}
HIGH = {t: entry for t, entry in HIGH.items() if entry[0]}
SELECTOR = {key: (2 * t, family) for t, (key, family) in LOW.items()}
SELECTOR.update({key: (0xE0 + 2 * t, family) for t, (key, family) in HIGH.items()})
BY_NAME = {NAMES[key]: key for key in SELECTOR}


def family_of_byte(first):
    """The family a committed seed's first byte picks (the target's own table)."""
    if first >= 0xE0:
        return FAMILIES["high"][(first >> 1) & 15]
    return FAMILIES["low"][(first >> 1) % 26]


def unframe(image):
    """(type name, payload) of a checkpoint image; None where the frame is too broken to
    tell. The payload is None where its length field does not fit the file."""
    if len(image) < 11 or image[:8] != b"quorlane":
        return None
    v = image[8]
    if len(image) < 11 + v:
        return None
    (n,) = struct.unpack_from("<H", image, 9 + v)
    if len(image) < 19 + v + n:
        return None
    name = image[11 + v:11 + v + n].decode(errors="replace")
    (p,) = struct.unpack_from("<Q", image, 11 + v + n)
    payload = image[19 + v + n:19 + v + n + p] if 27 + v + n + p == len(image) else None
    return name, payload


def test_written_files(scratch):
    """(key, origin, image) of tiny runs of every type the target loads."""
    for key in sorted(SELECTOR):
        genome, algorithm, objectives, fitness, extra, stop, total = case(key)
        for generations in sorted({1, stop, total}):
            text = json.dumps({"genome": genome, "algorithm": algorithm, "objectives": objectives,
                               "stop": {"generations": generations}})
            path = scratch / f"{key}_{generations}"
            quorlane.run(text, fitness, checkpoint=path, checkpoint_every=1, **extra)
            yield key, f"run{generations}", path.read_bytes()


def found_files():
    """(key, origin, image) of the golden files and the hostile corpus, by their type name."""
    folders = [("golden", ROOT / "tests" / "cpp" / "checkpoint" / "golden"),
               ("hostile", ROOT / "tests" / "data" / "hostile_checkpoints")]
    for origin, folder in folders:
        for path in sorted(folder.glob("*.ckpt")):
            image = path.read_bytes()
            framed = unframe(image)
            if framed is None or framed[0] not in BY_NAME:
                continue  # a type the target does not load
            yield BY_NAME[framed[0]], f"{origin}_{path.stem}", image


def write(root, family, selector, stem, body, written):
    data = bytes([selector]) + body
    digest = hashlib.sha1(data).hexdigest()[:12]
    if digest in written:
        return None
    written.add(digest)
    folder = root / family
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / f"{stem}-{digest}"
    path.write_bytes(data)
    return path


def check(binary, must_load):
    """Runs the target once over every seed that must load; returns those that did not."""
    env = dict(os.environ, QUORLANE_FUZZ_REPORT="1")
    env.pop("QUORLANE_FUZZ_FAMILY", None)
    missed = []
    paths = sorted(must_load)
    for start in range(0, len(paths), 200):
        chunk = paths[start:start + 200]
        done = subprocess.run([str(binary), *map(str, chunk)], env=env, capture_output=True, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr[-4000:])
            raise SystemExit(f"the fuzz target failed on a seed (exit {done.returncode})")
        # libFuzzer names each file before running it; the target says what the load gave.
        loaded, running = set(), None
        for line in done.stderr.splitlines():
            if line.startswith("Running: "):
                running = line[len("Running: "):].strip()
            elif line.startswith("seed loaded") and running is not None:
                loaded.add(running)
        missed += [p for p in chunk if str(p) not in loaded]
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root", nargs="?", default=str(ROOT / "build" / "fuzz" / "seeds"))
    parser.add_argument("--check", metavar="BINARY", help="the fuzz target, to check that the seeds load")
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    written, must_load, counts = set(), [], {}
    with tempfile.TemporaryDirectory() as scratch:
        files = list(test_written_files(pathlib.Path(scratch))) + list(found_files())
    for key, origin, image in files:
        selector, family = SELECTOR[key]
        framed = unframe(image)
        payload = framed[1] if framed else None
        loads = not origin.startswith("hostile")
        for road, body in ((0, image), (1, payload)):
            if body is None:
                continue
            path = write(root, family, selector | road, f"{key}-{origin}-{'framed' if road else 'raw'}", body,
                         written)
            if path is not None:
                counts[family] = counts.get(family, 0) + 1
                if loads:
                    must_load.append(path)
    for seed in sorted((ROOT / "tests" / "fuzz" / "checkpoint_seeds").iterdir()):
        data = seed.read_bytes()
        if data and write(root, family_of_byte(data[0]), data[0], f"committed-{seed.stem}", data[1:], written):
            counts[family_of_byte(data[0])] = counts.get(family_of_byte(data[0]), 0) + 1
    for family in sorted(counts):
        print(f"{family}: {counts[family]} seeds")
    if args.check:
        missed = check(pathlib.Path(args.check), must_load)
        if missed:
            raise SystemExit("seeds that do not load in the fuzz target:\n" + "\n".join(map(str, missed)))
        print(f"all {len(must_load)} seeds of written and golden files load in the fuzz target")


if __name__ == "__main__":
    main()
