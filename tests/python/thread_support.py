"""Other threads beside a long call into the module: an interrupt sent from a timer, and
threads that show whether the call left the interpreter lock free."""

import os
import signal
import threading
import time


def handle_sigint():
    """Makes SIGINT raise KeyboardInterrupt in this process, as it does in a process
    started in the foreground. One started in the background by a non-interactive shell
    (`make test &`, nohup, many job runners) inherits SIGINT ignored: the interpreter then
    installs no handler, and neither a SIGINT nor `_thread.interrupt_main()` raises."""
    if not callable(signal.getsignal(signal.SIGINT)):
        signal.signal(signal.SIGINT, signal.default_int_handler)


def interrupt_after(seconds):
    """Sends SIGINT to this process after `seconds`; returns the timer (cancel it in a
    `finally`) and the list that receives the time of sending."""
    handle_sigint()
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent


def ticks_during(call):
    """How many times a thread that wakes each millisecond ran while `call()` ran."""
    ticks, done = [], threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        start = time.perf_counter()
        call()
        end = time.perf_counter()
    finally:
        done.set()
        thread.join()
    return len([t for t in ticks if start < t < end])


def counts_during(call):
    """`call()`'s value, and how far a thread that counts as fast as it can got while
    `call()` ran (the thread starts 50 ms earlier)."""
    counts = [0]
    done = threading.Event()

    def count():
        while not done.is_set():
            counts[0] += 1

    thread = threading.Thread(target=count)
    thread.start()
    try:
        time.sleep(0.05)
        before = counts[0]
        result = call()
        during = counts[0] - before
    finally:
        done.set()
        thread.join()
    return result, during
