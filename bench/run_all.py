"""Benchmarks against the libraries users would pick instead.

Runs the six single-objective cases (see cases.py) with our module and the peers
(pygmo, SciPy, pycma, DEAP, pyswarms), prints one table of times, ratios and final
results (medians over seeds), and writes it to bench/RESULTS.md with the machine's core
count, load and date. Case 7 is the exact hypervolume against moocore and pymoo
(hypervolume_bench.py), with a table of its own in the same file; a run of only some
cases keeps the other part of the file as it was.

    make bench                       # builds everything and runs all cases
    python bench/run_all.py --cases 1,3 --seeds 3 --no-write

Our module is imported from PYTHONPATH (make bench points it at a release build). The
ratio column is our time over the peer's: below 1 we are faster.
"""

import argparse
import datetime
import importlib
import os
import platform
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cases  # noqa: E402
import harness  # noqa: E402
import hypervolume_bench  # noqa: E402

PEERS = ("numpy", "pygmo", "scipy", "cma", "deap", "pyswarms", "moocore", "pymoo")
HYPERVOLUME_CASE = "7"
HYPERVOLUME_TITLE = "# Benchmark results: hypervolume"


def versions():
    found = []
    for name in PEERS:
        try:
            module = importlib.import_module(name)
            found.append(f"{name} {getattr(module, '__version__', '?')}")
        except ImportError:
            found.append(f"{name} missing")
    try:
        import _quorlane

        found.insert(0, f"_quorlane {getattr(_quorlane, '__version__', '?')}")
    except ImportError as error:
        found.insert(0, f"_quorlane not importable ({error})")
    return found


def load():
    try:
        return "%.2f %.2f %.2f" % os.getloadavg()
    except OSError:
        return "unknown"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", default="1,2,3,4,5,6,7", help="comma-separated case numbers (default: all)")
    parser.add_argument("--seeds", type=int, default=5, help="seeds per side (default 5)")
    parser.add_argument("--cmaes-seeds", type=int, default=11, help="seeds of the CMA-ES case (default 11)")
    parser.add_argument("--deap-seeds", type=int, default=3, help="seeds of the GA case, whose DEAP runs take tens of seconds (default 3)")
    parser.add_argument("--no-write", action="store_true", help="print only; leave bench/RESULTS.md as it is")
    parser.add_argument("--output", default=os.path.join(HERE, "RESULTS.md"))
    args = parser.parse_args(argv)

    counts = {"default": args.seeds, "cmaes": args.cmaes_seeds, "deap": args.deap_seeds}
    seeds = {kind: list(range(1, max(1, n) + 1)) for kind, n in counts.items()}
    started = datetime.datetime.now().astimezone()
    load_before = load()
    print(f"{started:%Y-%m-%d %H:%M %Z}, {os.cpu_count()} cores, load average {load_before}", flush=True)
    for line in versions():
        print("  " + line)

    rows, hypervolume_rows = [], None
    wall = time.perf_counter()
    for key in [c.strip() for c in args.cases.split(",") if c.strip()]:
        if key == HYPERVOLUME_CASE:
            print(f"case {key} ...", flush=True)
            hypervolume_rows = hypervolume_bench.measure()
            continue
        if key not in cases.CASES:
            parser.error(f"no case {key}; the cases are {', '.join(cases.CASES)}, {HYPERVOLUME_CASE}")
        print(f"case {key} ...", flush=True)
        case = cases.CASES[key]
        rows += case(seeds[cases.SEED_KIND.get(key, "default")])
    wall = time.perf_counter() - wall
    load_after = load()

    notes = harness.unavailable_notes(rows)
    if rows:
        print()
        print(harness.text_table(rows))
        for line in harness.row_notes(rows):
            print(line)
        for line in notes:
            print("not available: " + line)
    if hypervolume_rows is not None:
        print()
        print(hypervolume_bench.text(hypervolume_bench.table(hypervolume_rows)))
    print(f"\n{wall:.0f} s in all; load average before {load_before}, after {load_after}")

    if not args.no_write:
        single, hypervolume = previous_parts(args.output)
        if rows:
            single = single_objective_part(rows, started, load_before, load_after, counts, wall, notes)
        if hypervolume_rows is not None:
            hypervolume = hypervolume_part(hypervolume_rows, started, load_before, load_after)
        with open(args.output, "w") as out:
            out.write(single + ("\n" + hypervolume if hypervolume else ""))
        print(f"written to {os.path.relpath(args.output)}")


def previous_parts(path):
    """The single-objective part and the hypervolume part of the results file as it is."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return "", ""
    at = text.find(HYPERVOLUME_TITLE)
    return (text, "") if at < 0 else (text[:at].rstrip("\n") + "\n", text[at:])


def hypervolume_part(rows, started, load_before, load_after):
    lines = [
        HYPERVOLUME_TITLE,
        "",
        "Written by `make bench` (bench/run_all.py, case 7; bench/hypervolume_bench.py); the last run "
        "of the case replaces this part.",
        "",
        f"- date: {started:%Y-%m-%d %H:%M %Z}",
        f"- machine: {os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}",
        f"- load average (1, 5, 15 min): {load_before} before, {load_after} after",
        f"- Python {platform.python_version()}; " + "; ".join(hypervolume_bench.versions()),
        "",
        "Ratio = our time / the peer's time (below 1: ours is faster). A target is met when the "
        "ratio ours/moocore is within it and our value agrees with moocore's and pymoo's within "
        "1e-12 relative.",
        "",
        hypervolume_bench.markdown(hypervolume_bench.table(rows)),
        "",
    ]
    lines += [f"- {n}" for n in hypervolume_bench.NOTES] + [""]
    return "\n".join(lines)


def single_objective_part(rows, started, load_before, load_after, counts, wall, notes):
    lines = [
        "# Benchmark results: single objective",
        "",
        "Written by `make bench` (bench/run_all.py); the last run replaces this file.",
        "",
        f"- date: {started:%Y-%m-%d %H:%M %Z}",
        f"- machine: {os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}",
        f"- load average (1, 5, 15 min): {load_before} before, {load_after} after",
        f"- Python {platform.python_version()}; " + "; ".join(versions()),
        f"- seeds: {counts['default']} per side (CMA-ES case: {counts['cmaes']}, GA case: {counts['deap']}); "
        "times are medians of wall seconds per run, after one untimed warm-up run (none for DEAP)",
        f"- whole run: {wall:.0f} s",
        "",
        "Ratio = our time / the peer's time (below 1: we are faster). Results are medians of the "
        "final best value (OneMax: ones, higher is better) or, for CMA-ES, of the evaluations "
        "to the target with the number of runs that reached it. A time target is met when the "
        "ratio is within it and our median result is as good as the peer's (CMA-ES: the median "
        "run reaches the target when the peer's does, in at most 5% more evaluations).",
        "",
        harness.markdown_table(rows),
        "",
    ]
    if harness.row_notes(rows):
        lines += [f"- {n}" for n in harness.row_notes(rows)] + [""]
    if notes:
        lines += ["Not available:", ""] + [f"- {n}" for n in notes] + [""]
    lines += ["How the variants compare:", ""] + [f"- {n}" for n in cases.NOTES] + [""]
    return "\n".join(lines)


if __name__ == "__main__":
    main()
