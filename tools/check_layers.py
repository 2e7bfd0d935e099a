#!/usr/bin/env python3
"""Checks the include graph against the layers of the house.

The table below is the one list of layers: every folder of src/ (or top-level file stem)
with its layer, bottom up, and what each layer never uses although it lies at or below it.
A file may include project headers from its own layer or below, never from a higher one
nor from a folder its layer's `never` names; the folders of one layer, and the module's
folders, include each other without a cycle; only pool.cpp includes TBB, and the core
never includes Python. In the module (python/src/), `MODULE` lists which of its folders
never use which, and a module header never takes the path of a core header, since the
module's include path comes first.

Usage: tools/check_layers.py [repo root]      prints every break, exit status 1 if any
       tools/check_layers.py --table          prints the table as Markdown
"""
import dataclasses
import pathlib
import re
import sys


@dataclasses.dataclass(frozen=True)
class Layer:
    number: int
    name: str
    folders: tuple[str, ...]
    holds: str
    never: tuple[str, ...] = ()  # folders at or below this layer that it must not use all the same


LAYERS = (
    Layer(0, "base",
          ("error", "internal_failure", "settings", "float_text", "quoted", "quoted_escapes", "math", "json",
           "rng", "pool"),
          "what every other layer needs; range checks and their message families (`settings`); "
          "`pool.cpp` is the only unit that includes TBB"),
    Layer(1, "model",
          ("genome", "fitness", "objective", "individual", "population", "linalg", "gradient", "model"),
          "values and their arithmetic; the sense of an objective; the Gaussian process (`model/`)"),
    Layer(2, "vocabulary", ("core",),
          "the ask record, the ask/tell shape the engine drives, genome keys and their hash"),
    Layer(3, "ingredients",
          ("operator", "problems", "problems/catalog", "multi/problems", "multi/lattice", "gp", "nn",
           "neat/network", "config"),
          "operators; problems (`problems/catalog`: every problem's description and its building, "
          "single- and multi-objective); primitive sets, trees and their JSON (`gp/`); fixed networks "
          "(`nn/`); the NEAT network genome; records read from JSON (`config/`)"),
    Layer(4, "algorithms", ("algorithm", "multi", "gp/representation", "neat"),
          "ask/tell state machines with their settings structs and `create`; Pareto sorting, indicators "
          "and breeding (`multi/`); the tree genome (`gp/representation`); the NEAT algorithm",
          never=("config",)),
    Layer(5, "driving", ("engine", "evaluation"),
          "the generation loop, stop conditions, the cache, serial and parallel evaluation; concrete "
          "algorithms reach it as template arguments",
          never=("algorithm", "multi", "neat")),
    Layer(6, "persistence", ("checkpoint",),
          "the checkpoint frame, payload words, type names, reader, crash-safe writer and the codecs"),
    Layer(7, "run", ("run/settings", "run/control", "run"),
          "configuration record → settings (`run/settings`) → algorithm → engine → result record; "
          "the control slot's getters and setters (`run/control`); save and resume"),
)
MODULE_LAYER = Layer(8, "module", ("python/src",), "the Python module; never included by the core")

# The module's folders (and top-level file stems) that never use some others: the entry
# layer `lib/` is below everything, the fitness bridge and the genome and snapshot
# converters below `run/`.
MODULE = {
    "lib": ("fitness", "genes", "snapshot", "run"),
    "fitness": ("run",),
    "genes": ("run",),
    "snapshot": ("run",),
}

LAYER_OF = {folder: layer for layer in LAYERS for folder in layer.folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)


def core_folder(path: str):
    """The table folder of a path relative to src/ (the longest claimed prefix:
    multi/problems before multi), or None when no row claims it."""
    parts = pathlib.PurePosixPath(path).parts
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if n == len(parts):
            key = str(pathlib.PurePosixPath(key).with_suffix(""))
        if key in LAYER_OF:
            return key
    return None


def module_folder(path: str) -> str:
    """A module path's folder: its first directory, or the stem of a top-level file."""
    parts = pathlib.PurePosixPath(path).parts
    return parts[0] if len(parts) > 1 else pathlib.PurePosixPath(path).stem


def sources(base: pathlib.Path):
    return sorted(p for p in base.rglob("*") if p.suffix in (".hpp", ".cpp", ".h", ".c") and p.is_file())


def cycles(edges):
    """The strongly connected groups of more than one folder, each as one cycle through
    them: a list of (folder, next folder) steps."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    found = []
    for group in sorted(groups):
        members = set(group)
        # The shortest way back to the group's first folder, by breadth-first search.
        start = group[0]
        previous = {start: None}
        queue = [start]
        end = None
        while queue and end is None:
            nxt = []
            for v in queue:
                for w in sorted(graph[v] & members):
                    if w == start:
                        end = v
                        break
                    if w not in previous:
                        previous[w] = v
                        nxt.append(w)
                if end is not None:
                    break
            queue = nxt
        path = [start]
        v = end
        while v != start:
            path.insert(1, v)
            v = previous[v]
        path.append(start)
        found.append((group, list(zip(path, path[1:]))))
    return found


def describe_cycle(where, group, steps, witnesses):
    hops = "; ".join(f"{witnesses[step]}" for step in steps)
    ring = " -> ".join([steps[0][0]] + [b for _, b in steps])
    others = sorted(set(group) - {a for a, _ in steps})
    extra = f" (with {', '.join(others)} in the same knot)" if others else ""
    return f"folder cycle in {where}: {ring}{extra}: {hops}"


def check(root: pathlib.Path):
    src = root / "src"
    python_src = root / "python" / "src"
    problems = []
    unknown = set()
    edges = {}
    for file in sources(src):
        rel = file.relative_to(src).as_posix()
        own = core_folder(rel)
        text = file.read_text()
        for target in SYSTEM_INCLUDE.findall(text):
            if target == "Python.h" or target.startswith("numpy/"):
                problems.append(f"src/{rel} includes <{target}> (layer 8 {MODULE_LAYER.name}): the core never uses Python")
            elif target.startswith(("tbb/", "oneapi/tbb")) and rel != "pool.cpp":
                problems.append(f"src/{rel} includes <{target}>: only src/pool.cpp includes TBB")
        if own is None:
            unknown.add(rel)
            continue
        layer = LAYER_OF[own]
        for target in INCLUDE.findall(text):
            beside = (file.parent / target).resolve()
            if beside.exists() and beside.is_relative_to(src.resolve()):
                target = beside.relative_to(src.resolve()).as_posix()
            elif not (src / target).exists():
                continue
            folder = core_folder(target)
            if folder is None:
                unknown.add(target)
                continue
            other = LAYER_OF[folder]
            if other.number > layer.number:
                problems.append(f"src/{rel} (layer {layer.number} {layer.name}) includes {target} "
                                f"(layer {other.number} {other.name})")
            elif folder in layer.never:
                problems.append(f"src/{rel} (layer {layer.number} {layer.name}) includes {target}: "
                                f"layer {layer.number} {layer.name} never uses {folder}/")
            elif folder != own and other is layer:
                # Across layers an include either goes down or is reported above; a cycle
                # can only close among the folders of one layer.
                edges.setdefault((own, folder), f"src/{rel} includes {target}")
    for group, steps in cycles(edges):
        problems.append(describe_cycle("src", group, steps, edges))

    module_edges = {}
    for file in sources(python_src):
        rel = file.relative_to(python_src).as_posix()
        own = module_folder(rel)
        for target in INCLUDE.findall(file.read_text()):
            beside = (file.parent / target).resolve()
            if beside.exists() and beside.is_relative_to(python_src.resolve()):
                target = beside.relative_to(python_src.resolve()).as_posix()
            elif not (python_src / target).exists():
                continue  # a core header, or a system one: the module stands above both
            folder = module_folder(target)
            if folder in MODULE.get(own, ()):
                problems.append(f"python/src/{rel} includes python/src/{target}: the module's {own}/ never uses {folder}/")
            elif folder != own:
                module_edges.setdefault((own, folder), f"python/src/{rel} includes python/src/{target}")
    for group, steps in cycles(module_edges):
        problems.append(describe_cycle("python/src", group, steps, module_edges))
    for file in sources(python_src):
        rel = file.relative_to(python_src).as_posix()
        if file.suffix in (".hpp", ".h") and (src / rel).exists():
            problems.append(f"python/src/{rel} hides src/{rel}")
    for name in sorted(unknown):
        problems.append(f"src/{name} belongs to no layer")
    return problems


def table() -> str:
    def names(folders):
        return ", ".join(f"`{f}`" for f in folders)

    lines = ["| layer | folders | holds | never uses |", "|---|---|---|---|"]
    for layer in LAYERS + (MODULE_LAYER,):
        never = "anything above" + (f"; {names(layer.never)}" if layer.never else "")
        if layer is MODULE_LAYER:
            never = "—"
        lines.append(f"| {layer.number} {layer.name} | {names(layer.folders)} | {layer.holds} | {never} |")
    return "\n".join(lines)


def main(argv) -> int:
    if argv[1:] == ["--table"]:
        print(table())
        return 0
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[1]
    problems = check(root)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
