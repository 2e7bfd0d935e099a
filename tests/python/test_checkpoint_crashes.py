"""Checkpoint saves of every algorithm family that fail or are killed lose nothing: a
failing file call (through an LD_PRELOAD shim) or a real file size limit gives the
writer's message as OSError, keeps the previous file byte for byte, leaves no temporary
file and no open descriptor, and a resume from what is left ends where the unbroken run
ends; a run killed at random moments and resumed from disk each time ends with the
unbroken run's dict and file."""

import errno
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

from checkpoint_families import FAMILIES
from crash_support import AT, TOTAL

HERE = Path(__file__).parent


def system_text(number):
    return f"{os.strerror(number)} (os error {number})"


# label: (shim text, "" for a real file size limit; the message with {tmp}, {target},
# {dir} for the paths, None when the save succeeds)
FAULTS = {
    "open-EACCES": ("open 13 0 1", "can't create {tmp}: " + system_text(errno.EACCES)),
    "write-ENOSPC": ("write 28 0 1", "can't write: " + system_text(errno.ENOSPC)),
    "write-EIO": ("write 5 0 1", "can't write: " + system_text(errno.EIO)),
    "write-nothing": ("write 0 0 1 0", "can't write: failed to write the buffered data"),
    "size-limit": ("", "can't write: " + system_text(errno.EFBIG)),
    "fsync-EIO": ("fsync 5 0 1", "can't sync {tmp}: " + system_text(errno.EIO)),
    "rename-EXDEV": ("rename 18 0 1", "can't replace {target}: " + system_text(errno.EXDEV)),
    "rename-EACCES": ("rename 13 0 1", "can't replace {target}: " + system_text(errno.EACCES)),
    # After the rename the new file is complete in place; only its durability is unknown.
    "fsyncdir-EIO": ("fsyncdir 5 0 1", "can't sync {dir}: " + system_text(errno.EIO)),
    "one-byte-writes": ("write 0 0 0 1", None),
    "EINTR-storm": ("write 4 0 300", None),
}


def driver(kind, folder, preload=None):
    env = {**os.environ, "PYTHONPATH": os.pathsep.join([str(HERE), os.environ.get("PYTHONPATH", "")]),
           "OPENBLAS_NUM_THREADS": "1"}
    env.pop("QUORLANE_TEST_FAULT", None)
    if preload:
        env["LD_PRELOAD"] = str(preload)
    process = subprocess.Popen([sys.executable, str(HERE / "crash_support.py"), kind, str(folder)], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(**request):
        process.stdin.write(json.dumps(request) + "\n")
        process.stdin.flush()
        line = process.stdout.readline()
        assert line, f"the {kind} driver ended (status {process.poll()})"
        return json.loads(line)

    return process, ask


def stop(process):
    process.stdin.close()
    process.wait(timeout=60)


@pytest.fixture(scope="module")
def faulting(tmp_path_factory):
    compiler = shutil.which("cc")
    assert compiler, "the fault tests build their shim with the system's cc"
    build = tmp_path_factory.mktemp("shim")
    shim = build / "fault_shim.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-O1", "-o", str(shim), str(HERE / "fault_shim.c"), "-ldl"],
                   check=True)
    # The faults come from the shim, not the disk: memory-backed files spare the syncs' wait.
    folder = Path(tempfile.mkdtemp(dir="/dev/shm")) if os.path.isdir("/dev/shm") else tmp_path_factory.mktemp("faults")
    process, ask = driver("faults", folder, shim)
    yield ask
    stop(process)
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture(scope="module")
def killing(tmp_path_factory):
    process, ask = driver("kills", tmp_path_factory.mktemp("kills"))
    yield ask
    stop(process)


@pytest.mark.parametrize("name", FAMILIES)
def test_a_failing_save_loses_nothing(name, faulting):
    answer = faulting(name=name, plan={label: text for label, (text, _) in FAULTS.items()})
    files = {int(g): f for g, f in answer["files"].items()}
    last = files[answer["generations"]]
    assert answer["generations"] > AT
    for label, (_, expected) in FAULTS.items():
        seen = answer["faults"][label]
        target = seen["path"]
        where = {"tmp": target + ".tmp", "target": target, "dir": str(Path(target).parent)}
        assert seen["message"] == (None if expected is None else "checkpoint: " + expected.format(**where)), label
        assert seen["descriptors_left"] == [], label
        assert not seen["tmp_left"], label
        if expected is None:
            assert seen["outcome"] is True, label  # the dict of the unbroken run
            assert seen["after_fault"] == last, label
        else:
            assert seen["previous"] == files[AT - 1], label
            assert seen["after_fault"] == files[AT if label == "fsyncdir-EIO" else AT - 1], label
        assert seen["resumed"] is True, label
        assert seen["resumed_file"] == last, label


@pytest.mark.parametrize("seed, name", list(enumerate(FAMILIES)))
def test_a_run_killed_at_random_moments_resumes_to_the_unbroken_end(seed, name, killing):
    answer = killing(name=name, seed=seed)
    assert answer["unloadable"] == []
    assert answer["landed"] >= 10, answer  # most kills found the run still going
    assert answer["final"] and answer["final_file"]
