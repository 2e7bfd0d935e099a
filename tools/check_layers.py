#!/usr/bin/env python3
"""Checks the include graph against the layers of the house: a file may include
project headers from its own layer or below, never from a higher one.

Usage: tools/check_layers.py [repo root]. Prints every offending include and exits
with status 1 when there is one.
"""
import pathlib
import re
import sys

# The layer of each core folder (or top-level header stem), bottom up.
LAYERS = {
    0: ["error", "internal_failure", "settings", "float_text", "quoted", "quoted_escapes", "math", "json", "rng", "pool"],
    1: ["genome", "fitness", "individual", "population", "linalg", "gradient", "model"],
    2: ["core"],
    3: ["operator", "problems", "multi/problems", "multi/lattice", "gp", "neat", "config", "nn"],
    4: ["algorithm", "multi", "gp/representation"],
    5: ["engine", "evaluation"],
    6: ["checkpoint"],
    7: ["run"],
}
LAYER_OF = {name: layer for layer, names in LAYERS.items() for name in names}
PYTHON_LAYER = 8
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def core_layer(path: str):
    """The layer of a path relative to src/, or None for a name no layer claims."""
    parts = pathlib.PurePosixPath(path).parts
    # The longest claimed prefix wins: multi/problems before multi.
    for n in range(len(parts), 0, -1):
        key = "/".join(parts[:n])
        if n == len(parts):
            key = str(pathlib.PurePosixPath(key).with_suffix(""))
        if key in LAYER_OF:
            return LAYER_OF[key]
    return None


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[1])
    src = root / "src"
    problems = []
    unknown = set()
    for file in sorted(list(src.rglob("*.hpp")) + list(src.rglob("*.cpp"))):
        rel = file.relative_to(src).as_posix()
        own = core_layer(rel)
        if own is None:
            unknown.add(rel)
            continue
        for target in INCLUDE.findall(file.read_text()):
            if not (src / target).exists():
                continue
            layer = core_layer(target)
            if layer is None:
                unknown.add(target)
            elif layer > own:
                problems.append(f"src/{rel} (layer {own}) includes {target} (layer {layer})")
    python_src = root / "python" / "src"
    # The module's folders: fitness (the bridge) must not reach up into run.
    for file in sorted(list(python_src.rglob("*.hpp")) + list(python_src.rglob("*.cpp"))):
        rel = file.relative_to(python_src).as_posix()
        for target in INCLUDE.findall(file.read_text()):
            if rel.startswith(("fitness/", "lib/", "genes/", "snapshot/")) and target.startswith("run/") \
                    and (python_src / target).exists():
                problems.append(f"python/src/{rel} includes python/src/{target}")
            if rel.startswith("lib/") and target.split("/")[0] in ("fitness", "genes", "snapshot") \
                    and (python_src / target).exists():
                problems.append(f"python/src/{rel} includes python/src/{target}")
    # The module's include path comes first: a module header with a core header's
    # path (python/src/run/x.hpp beside src/run/x.hpp) would hide the core one.
    for file in sorted(python_src.rglob("*.hpp")):
        rel = file.relative_to(python_src).as_posix()
        if (src / rel).exists():
            problems.append(f"python/src/{rel} hides src/{rel}")
    for name in sorted(unknown):
        problems.append(f"src/{name} belongs to no layer")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
