"""Timing, medians over seeds, the comparison rows and the table they print as.

A side is a callable taking a seed and returning an `Outcome`; it raises `Unavailable`
when it cannot run here (a peer that is not installed, a combination our module does
not offer yet). `measure` runs a side once per seed and keeps the medians.
"""

import dataclasses
import math
import statistics
import time
import traceback


class Unavailable(Exception):
    """A side that cannot run on this machine or with this build; the message says why."""


@dataclasses.dataclass
class Outcome:
    seconds: float
    best: float
    evaluations: int = 0
    # Whether the run reached its target (only the runs to a target set it to False).
    hit: bool = True


@dataclasses.dataclass
class Summary:
    """Medians of one side over the seeds, or why it did not run."""

    seconds: float = math.nan
    best: float = math.nan
    evaluations: float = math.nan
    hits: int = 0
    runs: int = 0
    unavailable: str = ""

    @property
    def available(self):
        return not self.unavailable


def stopwatch(function, *args, **kwargs):
    """Seconds of wall time of one call, and its result."""
    start = time.perf_counter()
    result = function(*args, **kwargs)
    return time.perf_counter() - start, result


def timed(call, repeat):
    """The last call's result and the least wall time of `repeat` calls, in seconds."""
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        out = call()
        best = min(best, time.perf_counter() - start)
    return out, best


def median(values):
    values = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    return statistics.median(values) if values else math.nan


def measure(side, seeds, warm_up=True):
    """Runs `side` once per seed (after one untimed warm-up run) and keeps the medians.

    The warm-up pays for imports, first-use tables and the worker pool's start, which a
    user pays once per process, not once per run.
    """
    outcomes = []
    try:
        if warm_up:
            side(seeds[0])
        for seed in seeds:
            outcomes.append(side(seed))
    except Unavailable as reason:
        return Summary(unavailable=str(reason) or "not available")
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as error:  # a failing side must not stop the other cases
        detail = traceback.format_exception_only(type(error), error)[-1].strip()
        return Summary(unavailable=f"failed: {detail}")
    return Summary(
        seconds=median([o.seconds for o in outcomes]),
        best=median([o.best for o in outcomes]),
        evaluations=median([o.evaluations for o in outcomes]),
        hits=sum(1 for o in outcomes if o.hit),
        runs=len(outcomes),
    )


@dataclasses.dataclass
class Target:
    """What a row is judged by.

    kind "time": ours/peer time ratio at most `limit`, and our quality not worse.
    kind "per_core": the speed-up (peer time / our time) divided by `cores` at least `limit`.
    kind "overhead": (ours - peer) seconds per `units`, in microseconds, below `limit`.
    kind "info": no target; the ratio is shown for reference.
    """

    kind: str
    limit: float = math.nan
    units: float = 1.0
    cores: int = 1
    sense: str = "minimize"  # for the quality check of "time" targets
    # Runs to a target: the value to reach; the median run must reach it when the peer's
    # does, in at most 5% more evaluations.
    goal: float = math.nan


@dataclasses.dataclass
class Row:
    case: str
    ours: Summary
    peer_name: str
    peer: Summary
    target: Target
    # How the result columns show a summary: "best", "evals" (evaluations and hits) or "none".
    result: str = "best"
    note: str = ""

    def ratio(self):
        if not (self.ours.available and self.peer.available) or self.peer.seconds <= 0:
            return math.nan
        return self.ours.seconds / self.peer.seconds

    def quality_ok(self):
        if self.result == "evals":
            goal = self.target.goal
            if self.peer.best <= goal and not self.ours.best <= goal:
                return False
            return not self.ours.evaluations > self.peer.evaluations * 1.05
        if self.result != "best":
            return True
        a, b = self.ours.best, self.peer.best
        if math.isnan(a) or math.isnan(b):
            return math.isnan(b)
        scale = max(abs(a), abs(b), 1e-300)
        if self.target.sense == "maximize":
            return a >= b - 1e-9 * scale
        return a <= b + 1e-9 * scale

    def measure_text(self):
        """The row's figure against its target, e.g. "0.41 <= 1.0"."""
        t, r = self.target, self.ratio()
        if math.isnan(r):
            return "-"
        if t.kind == "time":
            return f"{r:.3g} (<= {t.limit:g})"
        if t.kind == "per_core":
            return f"{1.0 / r / t.cores:.2f}/core (>= {t.limit:g})"
        if t.kind == "overhead":
            micro = (self.ours.seconds - self.peer.seconds) / t.units * 1e6
            return f"{micro:.1f} us (< {t.limit:g} us)"
        return f"{r:.3g}"

    def verdict(self):
        t, r = self.target, self.ratio()
        if math.isnan(r) or t.kind == "info":
            return "-"
        if t.kind == "time":
            fast, good = r <= t.limit, self.quality_ok()
            if fast and good:
                return "met"
            return "missed: " + ", ".join(w for w, bad in (("time", not fast), ("quality", not good)) if bad)
        if t.kind == "per_core":
            met = 1.0 / r / t.cores >= t.limit
        else:
            met = (self.ours.seconds - self.peer.seconds) / t.units * 1e6 < t.limit
        return "met" if met else "missed"


def _seconds(summary):
    if not summary.available:
        return "n/a"
    return f"{summary.seconds:.4g}"


def _result(summary, how):
    if not summary.available:
        return "not available"
    if how == "evals":
        if math.isnan(summary.evaluations):
            return "-"
        return f"{summary.evaluations:.0f} evals, {summary.hits}/{summary.runs} hit"
    if how == "none" or math.isnan(summary.best):
        return "-"
    return f"{summary.best:.6g}"


HEADER = ("case", "ours s", "peer", "peer s", "ours/peer", "target", "verdict", "ours result", "peer result")


def cells(row):
    return (
        row.case,
        _seconds(row.ours),
        row.peer_name,
        _seconds(row.peer),
        "-" if math.isnan(row.ratio()) else f"{row.ratio():.3g}",
        row.measure_text(),
        row.verdict(),
        _result(row.ours, row.result),
        _result(row.peer, row.result),
    )


def aligned_text(lines):
    """Rows of cells in columns as wide as their widest cell; the first row is the header, ruled off."""
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    out = []
    for n, line in enumerate(lines):
        out.append("  ".join(cell.ljust(w) for cell, w in zip(line, widths)).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def markdown_rows(header, lines):
    """A markdown table; a "|" inside a cell is shown as "/" so that it cannot split the cell."""
    out = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for line in lines:
        out.append("| " + " | ".join(c.replace("|", "/") for c in line) + " |")
    return "\n".join(out)


def text_table(rows):
    return aligned_text([HEADER] + [cells(r) for r in rows])


def markdown_table(rows):
    return markdown_rows(HEADER, [cells(r) for r in rows])


def row_notes(rows):
    """The figures some rows derive from several sides, one line per row that has one."""
    return [f"{r.case}: {r.note}" for r in rows if r.note]


def unavailable_notes(rows):
    """One line per side that did not run, with its reason, each reason once."""
    seen, notes = set(), []
    for r in rows:
        for who, s in (("ours", r.ours), (r.peer_name, r.peer)):
            key = (r.case, who)
            if not s.available and key not in seen:
                seen.add(key)
                notes.append(f"{r.case}, {who}: {s.unavailable}")
    return notes
