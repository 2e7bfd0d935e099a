"""Saving and loading a checkpoint of a GA state of 10,000 x 100 real genes, against Python.

Ours: build/bench/bench/bench_checkpoint_io (bench/checkpoint_io.cpp) saves the state as a
run does (encoding, frame and checksum, write to a temporary file, fsync, rename,
directory fsync) and loads it as a resume does (the file read, the checksum and the
decoding). Python: the same bytes written with `write`, `os.fsync` and `os.replace`, and
read back with `read`. Both sides write to the same directory of the build tree (the
disk a run would write to, not a tmpfs) and take turns round by round, each going first
in every other round; the figures are medians over the rounds. Goals: save within 1.5x,
load within 3x.

    python bench/checkpoint_bench.py [--rounds 15] [--program PATH]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROGRAM = os.path.join(ROOT, "build", "bench", "bench", "bench_checkpoint_io")
GOALS = {"save": 1.5, "load": 3.0}


def python_save(path, data):
    start = time.perf_counter()
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)
    return time.perf_counter() - start


def python_load(path):
    start = time.perf_counter()
    with open(path, "rb") as f:
        data = f.read()
    seconds = time.perf_counter() - start
    del data
    return seconds


def measure(rounds=15, program=PROGRAM):
    if not os.path.exists(program):
        raise SystemExit(f"{program} is missing: make bench-build builds it")
    directory = tempfile.mkdtemp(prefix="checkpoint-bench-", dir=os.path.join(ROOT, "build"))
    try:
        ours = subprocess.Popen([program, directory], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        path, size = ours.stdout.readline().split()
        with open(path, "rb") as f:
            data = f.read()
        assert len(data) == int(size)
        theirs = os.path.join(directory, "python.ckpt")
        times = {("ours", "save"): [], ("ours", "load"): [], ("python", "save"): [], ("python", "load"): []}

        def our_round():
            ours.stdin.write("round\n")
            ours.stdin.flush()
            save, load = (float(v) for v in ours.stdout.readline().split())
            times["ours", "save"].append(save)
            times["ours", "load"].append(load)

        def python_round():
            times["python", "save"].append(python_save(theirs, data))
            times["python", "load"].append(python_load(theirs))

        for r in range(rounds):
            for side in (our_round, python_round) if r % 2 == 0 else (python_round, our_round):
                side()
        ours.stdin.close()
        if ours.wait() != 0:
            raise SystemExit("bench_checkpoint_io failed")
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    medians = {key: statistics.median(values) for key, values in times.items()}
    return {"bytes": len(data), "rounds": rounds,
            "rows": [(step, medians["ours", step], medians["python", step],
                      medians["ours", step] / medians["python", step], GOALS[step]) for step in ("save", "load")]}


def text(figures):
    lines = [f"{figures['bytes']:,} bytes, medians of {figures['rounds']} interleaved rounds",
             "| step | ours (s) | Python (s) | ratio ours/Python | goal |", "|---|---|---|---|---|"]
    lines += [f"| {step} | {a:.4f} | {b:.4f} | {r:.2f} | {'met' if r <= g else 'missed'} (within {g}x) |"
              for step, a, b, r, g in figures["rows"]]
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--program", default=PROGRAM)
    args = parser.parse_args(argv)
    print(text(measure(args.rounds, args.program)))


if __name__ == "__main__":
    main()
