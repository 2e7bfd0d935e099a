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
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import _quorlane  # noqa: E402
from test_resume_sweep import NAMES, case  # noqa: E402

# The fuzz target's choice of type by its first byte (checkpoint_fuzz.cpp): below 0xE0,
# type t is picked by 2t (raw) and 2t + 1 (framed); from 0xE0 up, by 0xE0 + 2t and
# 0xE1 + 2t. Each entry: saved type key, family of `make fuzz-checkpoint FAMILY=...`.
LOW = {1: ("ga_real", "ga_real"), 2: ("ga_integer", "ga_integer"), 3: ("ga_binary", "ga_binary"),
       4: ("ga_permutation", "ga_permutation"), 5: ("ga_adaptive", "ga_adaptive"), 6: ("de", "de"),
       7: ("islands_de", "islands"), 8: ("islands_ga_real", "islands"), 9: ("islands_ga_integer", "islands"),
       10: ("islands_ga_binary", "islands"), 11: ("islands_ga_permutation", "islands"),
       12: ("islands_ga_adaptive", "islands"), 13: ("es", "es"), 14: ("pso", "pso"), 15: ("cmaes", "cmaes"),
       16: ("open_es", "open_es"), 17: ("nsga2_real_3", "nsga2"), 18: ("nsga3_real_3", "nsga3"),
       19: ("moead_real_3", "moead"), 20: ("moead_real_de_3", "moead_de"), 21: ("spea2_real_3", "spea2"),
       22: ("sms_emoa_real_3", "sms_emoa"), 23: ("ga_tree", "ga_tree"), 24: ("islands_ga_tree", "islands"),
       25: ("nsga2_tree_2", "nsga2")}
HIGH = {0: ("lbfgsb", "lbfgsb"), 1: ("first_order", "first_order"), 2: ("nelder_mead", "nelder_mead"),
        3: ("local_search_permutation", "local_search"), 4: ("local_search_real", "local_search"),
        5: ("local_search_binary", "local_search"), 6: ("local_search_integer", "local_search"),
        8: ("mma", "mma"), 9: ("continuation_first_order", "continuation"),
        10: ("continuation_lbfgsb", "continuation"), 11: ("continuation_mma", "continuation"),
        12: ("bo", "bo"), 13: ("bo_integer", "bo"), 14: ("neat", "neat"),
        15: ("local_search_adaptive", "local_search")}
SELECTOR = {key: (2 * t, family) for t, (key, family) in LOW.items()}
SELECTOR.update({key: (0xE0 + 2 * t, family) for t, (key, family) in HIGH.items()})
BY_NAME = {NAMES[key]: key for key in SELECTOR}


def family_of_byte(first):
    """The family a committed seed's first byte picks (the target's own table)."""
    if first >= 0xE0:
        t = (first >> 1) & 15
        return HIGH.get(t, HIGH[15])[1]
    t = (first >> 1) % 26
    return "payload" if t == 0 else LOW[t][1]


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
            _quorlane.run(text, fitness, checkpoint=path, checkpoint_every=1, **extra)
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
