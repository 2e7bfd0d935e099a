"""A process started in the background by a non-interactive shell (`make test &` in a
script, nohup, many job runners) inherits SIGINT ignored. The tests that send an
interrupt make it raise again in the process that receives it, so that they pass
however the suite was started."""

import os
import pathlib
import re
import signal
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
# The files whose tests send an interrupt, to this process or to a child interpreter.
SENDERS = sorted(p.name for p in HERE.glob("test_*.py")
                 if p.name != pathlib.Path(__file__).name
                 and re.search(r"interrupt_after\(|interrupt_main", p.read_text()))


def test_the_interrupt_tests_pass_with_sigint_ignored():
    assert len(SENDERS) >= 6, SENDERS
    done = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-k",
         "interrupt or ctrl_c", *SENDERS],
        cwd=HERE, capture_output=True, text=True, timeout=600,
        env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)},
        preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    assert done.returncode == 0, done.stdout[-4000:] + done.stderr[-2000:]
    passed = int(re.search(r"(\d+) passed", done.stdout).group(1))
    assert passed >= 9, done.stdout[-2000:]
