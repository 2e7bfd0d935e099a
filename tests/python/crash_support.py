"""The bodies of the checkpoint fault and kill tests. They run in a fresh interpreter that
the tests start (the fault one under the LD_PRELOAD shim), which reads family names on
stdin and answers each with a JSON line of what it saw; the tests judge the answers."""

import json
import os
import random
import resource
import signal
import sys
import time
from pathlib import Path

from checkpoint_families import FAMILIES, run, without_seconds

FAULT_VARIABLE = "QUORLANE_TEST_FAULT"
LIMITS = resource.getrlimit(resource.RLIMIT_FSIZE)
TOTAL = 6  # generations of a fault run
AT = 3  # the generation whose save fails


def open_descriptors():
    return sorted(os.listdir("/proc/self/fd"))


moments = []  # when the unbroken run's generations ended


def unbroken(name, folder, total):
    """The uninterrupted run: its dict and its files, by the generation count they were
    saved at (the first one of a count: a staged run saves twice at a stage's end) and in
    the order they were saved."""
    path = folder / "whole.ckpt"
    files, order = {}, []
    moments.clear()

    def observe(generation, *rest):
        moments.append(time.monotonic())
        if path.exists() and (not order or order[-1] != path.read_bytes()):
            order.append(path.read_bytes())
            files.setdefault(generation - 1, order[-1])
        return True

    result = run(name, total, checkpoint=path, checkpoint_every=1, on_generation=observe)
    files.setdefault(result["generations"], path.read_bytes())
    order.append(path.read_bytes())
    return without_seconds(result), files, order


def faulted_run(name, path, fault, unbroken_outcome):
    """A run whose save at generation AT meets `fault` (a shim text; empty: a file size
    limit below the file's size), then a resume from what it left. Returns what the test
    checks."""
    seen = {}

    def observe(generation, *rest):
        if generation == AT:
            seen["previous"] = path.read_bytes()
            if fault:
                os.environ[FAULT_VARIABLE] = fault
            else:
                resource.setrlimit(resource.RLIMIT_FSIZE, (len(seen["previous"]) // 2, LIMITS[1]))
        return True

    before = open_descriptors()
    try:
        result = run(name, TOTAL, checkpoint=path, checkpoint_every=1, on_generation=observe)
        message, outcome = None, without_seconds(result) == unbroken_outcome
    except OSError as error:
        message, outcome = str(error), None
    finally:
        os.environ.pop(FAULT_VARIABLE, None)
        resource.setrlimit(resource.RLIMIT_FSIZE, LIMITS)
    after = open_descriptors()
    report = {"message": message, "outcome": outcome, "descriptors_left": sorted(set(after) - set(before)),
              "tmp_left": Path(str(path) + ".tmp").exists(), "path": str(path),
              "after_fault": path.read_bytes().hex(), "previous": seen["previous"].hex()}
    resumed_path = path.with_name("resumed.ckpt")
    resumed = run(name, TOTAL, checkpoint=resumed_path, checkpoint_every=1, resume=path)
    report["resumed"] = without_seconds(resumed) == unbroken_outcome
    report["resumed_file"] = resumed_path.read_bytes().hex()
    return report


def faults(name, folder, plan):
    """Every fault of `plan` ({label: shim text, or "" with a size limit}) on one family."""
    folder.mkdir()
    outcome, files, _ = unbroken(name, folder, TOTAL)
    reports = {label: faulted_run(name, folder / f"{index}.ckpt", text, outcome)
               for index, (label, text) in enumerate(plan.items())}
    return {"generations": outcome["generations"], "files": {g: f.hex() for g, f in files.items()}, "faults": reports}


def identity(path):
    """Which file is at `path`: every save renames a new one into place."""
    try:
        return os.stat(path).st_ino
    except FileNotFoundError:
        return None


def kills(name, folder, seed, kills=20, total=24):
    """A run with a checkpoint every generation, killed `kills` times at seeded moments
    and resumed from what is on disk each time, then run to the end."""
    folder.mkdir()
    outcome, files, order = unbroken(name, folder, total)
    # The typical time of a generation, save included (the first ones warm up).
    steps = sorted(b - a for a, b in zip(moments, moments[1:]))
    step = steps[len(steps) // 2]
    path = folder / "run.ckpt"
    draw = random.Random(seed)
    report = {"landed": 0, "unloadable": [], "saved_at": []}
    # A loaded machine can let a run reach its end before the kill: such a run starts over
    # from nothing, so that the kills keep landing (at most four attempts a kill).
    for _ in range(4 * kills):
        if report["landed"] == kills:
            break
        child = os.fork()
        if child == 0:
            try:
                resume = {"resume": path} if path.exists() else {}
                run(name, total, checkpoint=path, checkpoint_every=1, **resume)
                os._exit(0)
            except BaseException:
                os._exit(3)
        # After 0 or 1 further saves, a random part of a generation later: the kills fall
        # anywhere in a generation, save included, and most find the run still going.
        saves, since, status = draw.randint(0, 1), identity(path), None
        while saves > 0 and status is None:
            done, ended = os.waitpid(child, os.WNOHANG)
            if done:
                status = ended
            elif identity(path) != since:
                saves -= 1
            time.sleep(0.0005)
        if status is None:
            time.sleep(draw.uniform(0.0, step))
            os.kill(child, signal.SIGKILL)
            _, status = os.waitpid(child, 0)
        if os.WIFSIGNALED(status):
            report["landed"] += 1
        elif os.WEXITSTATUS(status) != 0:
            report["unloadable"].append(f"the run itself failed ({os.WEXITSTATUS(status)})")
        if path.exists():
            data = path.read_bytes()
            # Every surviving file is one the unbroken run wrote after some generation.
            if data not in order:
                report["unloadable"].append(f"a file of {len(data)} bytes that the unbroken run never wrote")
            report["saved_at"].append(order.index(data) if data in order else None)
            if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0:
                path.unlink()
    result = run(name, total, checkpoint=path, checkpoint_every=1, **({"resume": path} if path.exists() else {}))
    report["final"] = without_seconds(result) == outcome
    report["final_file"] = path.read_bytes() == order[-1]
    return report


def serve(kind):
    """Answers one family name per line of stdin with a JSON line."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    root = Path(sys.argv[2])
    for count, line in enumerate(sys.stdin):
        request = json.loads(line)
        folder = root / f"{count}-{request['name']}"
        if kind == "faults":
            answer = faults(request["name"], folder, request["plan"])
        else:
            answer = kills(request["name"], folder, request["seed"])
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    serve(sys.argv[1])
