"""Benchmarks against the libraries users would pick instead.

Runs the six single-objective cases (see cases.py) with our module and the peers
(pygmo, SciPy, pycma, DEAP, pyswarms), prints one table of times, ratios and final
results (medians over seeds), and writes it to bench/RESULTS.md with the machine's core
count, load and date. Case 7 is the exact hypervolume against moocore and pymoo
(hypervolume_bench.py), with a table of its own in the same file; cases mo1 to mo7 are
the multi-objective algorithms against pymoo, pygmo and DEAP (multi_objective_bench.py),
with a third table. Case neat is NEAT on XOR against neat-python (neat_bench.py), with a
part of its own. Case dask is a generation evaluated on a Dask cluster of 4 worker
processes against serial (dask_bench.py), with a part of its own. Case checkpoint times
saving and loading a GA state against Python's file calls (checkpoint_bench.py), printed
only. A run of only some cases keeps the other parts of the file as they were.

    make bench                       # builds everything and runs all cases
    python bench/run_all.py --cases 1,3 --seeds 3 --no-write
    python bench/run_all.py --cases mo1,mo3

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
import checkpoint_bench  # noqa: E402
import gp_bench  # noqa: E402
import control_bench  # noqa: E402
import dask_bench  # noqa: E402
import harness  # noqa: E402
import hypervolume_bench  # noqa: E402
import multi_objective_bench  # noqa: E402
import neat_bench  # noqa: E402

PEERS = ("numpy", "pygmo", "scipy", "cma", "deap", "pyswarms", "moocore", "pymoo")
HYPERVOLUME_CASE = "7"
GP_CASE = "gp"
# The overhead of a no-op `control` (control_bench.py): printed only, copied in by hand.
CONTROL_CASE = "control"
# Saving and loading a checkpoint against Python (checkpoint_bench.py): printed only, copied in by hand.
CHECKPOINT_CASE = "checkpoint"
HYPERVOLUME_TITLE = "# Benchmark results: hypervolume"
# The results of the separate programs (GP evaluation, MMA, BO), copied in by hand: kept
# as they are whenever this harness rewrites the file.
COMPONENTS_TITLE = "# Benchmark results of single components"


def versions():
    found = []
    for name in PEERS:
        try:
            module = importlib.import_module(name)
            found.append(f"{name} {getattr(module, '__version__', '?')}")
        except ImportError:
            found.append(f"{name} missing")
    try:
        import quorlane

        found.insert(0, f"quorlane {getattr(quorlane, '__version__', '?')}")
    except ImportError as error:
        found.insert(0, f"quorlane not importable ({error})")
    return found


def load():
    try:
        return "%.2f %.2f %.2f" % os.getloadavg()
    except OSError:
        return "unknown"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases",
                        default="1,2,3,4,5,6,7,gp,checkpoint," + ",".join(multi_objective_bench.CASES) + ",dask,neat",
                        help="comma-separated case numbers (default: all)")
    parser.add_argument("--seeds", type=int, default=5, help="seeds per side (default 5)")
    parser.add_argument("--cmaes-seeds", type=int, default=11, help="seeds of the CMA-ES case (default 11)")
    parser.add_argument("--deap-seeds", type=int, default=3, help="seeds of the GA case, whose DEAP runs take tens of seconds (default 3)")
    parser.add_argument("--few-seeds", type=int, default=3,
                        help="seeds of pymoo's MOEAD and DEAP's SPEA2, which take half a minute a run (default 3)")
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

    few_seeds = list(range(1, max(1, args.few_seeds) + 1))
    rows, hypervolume_rows, multi_rows, gp_rows = [], None, None, None
    dask_figures = None
    neat_figures = None
    wall = time.perf_counter()
    for key in [c.strip() for c in args.cases.split(",") if c.strip()]:
        if key == HYPERVOLUME_CASE:
            print(f"case {key} ...", flush=True)
            hypervolume_rows = hypervolume_bench.measure()
            continue
        if key == GP_CASE:
            print(f"case {key} ...", flush=True)
            gp_rows = gp_bench.table(gp_bench.measure())
            continue
        if key == CONTROL_CASE:
            print(f"case {key} ...", flush=True)
            print(control_bench.text(control_bench.measure()))
            continue
        if key == CHECKPOINT_CASE:
            print(f"case {key} ...", flush=True)
            print(checkpoint_bench.text(checkpoint_bench.measure()))
            continue
        if key == "dask":
            print(f"case {key} ...", flush=True)
            dask_figures = dask_bench.measure()
            continue
        if key == "neat":
            print(f"case {key} ...", flush=True)
            neat_figures = neat_bench.measure()
            continue
        if key in multi_objective_bench.CASES:
            print(f"case {key} ...", flush=True)
            multi_rows = (multi_rows or []) + multi_objective_bench.CASES[key](seeds["default"], few_seeds)
            continue
        if key not in cases.CASES:
            parser.error(f"no case {key}; the cases are {', '.join(cases.CASES)}, {HYPERVOLUME_CASE}, {GP_CASE}, {CONTROL_CASE}, "
                         f"{CHECKPOINT_CASE}, "
                         f"{', '.join(multi_objective_bench.CASES)}, dask, neat")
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
    if gp_rows is not None:
        print()
        print(gp_bench.text(gp_rows))
    multi_notes = multi_objective_bench.unavailable_notes(multi_rows or [])
    if multi_rows is not None:
        print()
        print(multi_objective_bench.text(multi_rows))
        for line in multi_notes:
            print("not available: " + line)
    if dask_figures is not None:
        print()
        print(dask_bench.text(dask_figures))
    if neat_figures is not None:
        print()
        print(neat_bench.text(neat_figures))
    print(f"\n{wall:.0f} s in all; load average before {load_before}, after {load_after}")

    if not args.no_write:
        single, hypervolume, multi, components, gp, dask_part = previous_parts(args.output)
        if rows:
            single = single_objective_part(rows, started, load_before, load_after, counts, wall, notes)
        if hypervolume_rows is not None:
            hypervolume = hypervolume_part(hypervolume_rows, started, load_before, load_after)
        if multi_rows is not None:
            multi = multi_objective_part(multi_rows, started, load_before, load_after, args.seeds, args.few_seeds,
                                         multi_notes)
        if gp_rows is not None:
            gp = gp_part(gp_rows, started, load_before, load_after)
        if dask_figures is not None:
            machine = f"{os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}"
            dask_part = dask_bench.markdown(dask_figures, started, load_before, load_after, machine)
        with open(args.output, "w") as out:
            out.write(single + "".join("\n" + part for part in (hypervolume, multi, gp, dask_part, components) if part))
        if neat_figures is not None:
            # Its own part, after the others: the parts above keep it as it is.
            machine = f"{os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}"
            neat_bench.write_part(args.output, neat_figures, started, load_before, load_after, machine,
                                  platform.python_version())
        print(f"written to {os.path.relpath(args.output)}")


def previous_parts(path):
    """The single-objective, hypervolume, multi-objective, components, GP and Dask parts of the results file as it is."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return "", "", "", "", "", ""
    parts = {}
    titles = sorted((text.find(t), t) for t in (HYPERVOLUME_TITLE, multi_objective_bench.TITLE, COMPONENTS_TITLE,
                                                gp_bench.TITLE, dask_bench.TITLE)
                    if text.find(t) >= 0)
    starts = [0] + [at for at, _ in titles] + [len(text)]
    names = ["single"] + [t for _, t in titles]
    for name, a, b in zip(names, starts, starts[1:]):
        parts[name] = text[a:b].rstrip("\n") + "\n" if text[a:b].strip() else ""
    return (parts.get("single", ""), parts.get(HYPERVOLUME_TITLE, ""), parts.get(multi_objective_bench.TITLE, ""),
            parts.get(COMPONENTS_TITLE, ""), parts.get(gp_bench.TITLE, ""), parts.get(dask_bench.TITLE, ""))


def gp_part(made, started, load_before, load_after):
    lines = [
        gp_bench.TITLE,
        "",
        "Written by `make bench` (bench/run_all.py, case gp; bench/gp_bench.py); the last run of the case "
        "replaces this part.",
        "",
        f"- date: {started:%Y-%m-%d %H:%M %Z}",
        f"- machine: {os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}",
        f"- load average (1, 5, 15 min): {load_before} before, {load_after} after",
        f"- Python {platform.python_version()}; " + "; ".join(gp_bench.versions()),
        "",
        gp_bench.markdown(made),
        "",
    ]
    lines += [f"- {n}" for n in gp_bench.NOTES] + [""]
    return "\n".join(lines)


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


def multi_objective_part(rows, started, load_before, load_after, seeds, few_seeds, notes):
    lines = [
        multi_objective_bench.TITLE,
        "",
        "Written by `make bench` (bench/run_all.py, cases mo1 to mo7; bench/multi_objective_bench.py); "
        "the last run of these cases replaces this part.",
        "",
        f"- date: {started:%Y-%m-%d %H:%M %Z}",
        f"- machine: {os.cpu_count()} cores, {platform.machine()}, {platform.processor() or platform.platform()}",
        f"- load average (1, 5, 15 min): {load_before} before, {load_after} after",
        f"- Python {platform.python_version()}; " + "; ".join(multi_objective_bench.versions()),
        f"- seeds: {seeds} per side ({few_seeds} for pymoo's MOEAD and DEAP's SPEA2); ms/gen = median "
        "wall time of a run over its generations, after an untimed warm-up run of "
        f"{multi_objective_bench.WARM_UP_GENERATIONS} generations",
        "",
        "Ratio = our time per generation / the peer's (below 1: ours is faster). A time target "
        "is met when the ratio is within it and our median hypervolume is at least the peer's "
        "minus 0.001.",
        "",
        multi_objective_bench.markdown(rows),
        "",
    ]
    if notes:
        lines += ["Not available:", ""] + [f"- {n}" for n in notes] + [""]
    lines += ["How the sides compare:", ""] + [f"- {n}" for n in multi_objective_bench.NOTES] + [""]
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
