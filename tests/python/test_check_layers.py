"""tools/check_layers.py on tiny trees with one planted break each, and on this tree."""
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "check_layers.py"

# A tree that keeps every rule: includes go down or sideways without a cycle, the
# longest claimed prefix decides a folder (multi/problems is an ingredient, multi an
# algorithm), a header beside its includer is found there, and the module includes the
# core freely.
CLEAN = {
    "src/error.hpp": "",
    "src/pool.cpp": "#include <oneapi/tbb/task_arena.h>\n#include \"error.hpp\"\n",
    "src/fitness.hpp": '#include "error.hpp"\n',
    "src/core/ask.hpp": '#include "fitness.hpp"\n',
    "src/problems/problem.hpp": '#include "core/ask.hpp"\n',
    "src/multi/problems/zdt.hpp": '#include "problems/problem.hpp"\n',
    "src/config/enums.hpp": '#include "multi/problems/zdt.hpp"\n',
    "src/multi/nsga2.hpp": '#include "multi/problems/zdt.hpp"\n#include "fitness.hpp"\n',
    "src/multi/pareto/sort.hpp": '#include "../nsga2.hpp"\n',
    "src/evaluation/serial.hpp": '#include "core/ask.hpp"\n',
    "src/engine/engine.hpp": '#include "evaluation/serial.hpp"\n',
    "src/run/run.hpp": '#include "engine/engine.hpp"\n#include "multi/nsga2.hpp"\n#include "config/enums.hpp"\n',
    "src/run/control/slot.hpp": '#include "engine/engine.hpp"\n',
    "src/run/route.cpp": '#include "run/control/slot.hpp"\n',
    "python/src/lib/ref.hpp": "#include <Python.h>\n",
    "python/src/fitness/call.hpp": '#include "lib/ref.hpp"\n#include "engine/engine.hpp"\n',
    "python/src/run/entry.cpp": '#include "fitness/call.hpp"\n#include "run/control/slot.hpp"\n',
    "python/src/module.cpp": '#include "run/entry_hooks.hpp"\n',
}


def plant(tmp_path, files):
    for name, text in files.items():
        path = tmp_path / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return tmp_path


def check(root):
    done = subprocess.run([sys.executable, str(TOOL), str(root)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout.splitlines()


def test_a_tree_that_keeps_the_rules_passes(tmp_path):
    assert check(plant(tmp_path, CLEAN)) == (0, [])


BREAKS = [
    pytest.param(
        {"src/fitness.hpp": '#include "multi/nsga2.hpp"\n'},
        ["src/fitness.hpp (layer 1 model) includes multi/nsga2.hpp (layer 4 algorithms)"],
        id="lower-layer-includes-higher"),
    pytest.param(
        {"src/multi/pareto/sort.hpp": '#include "config/enums.hpp"\n'},
        ["src/multi/pareto/sort.hpp (layer 4 algorithms) includes config/enums.hpp: "
         "layer 4 algorithms never uses config/"],
        id="algorithm-reads-config"),
    pytest.param(
        {"src/engine/engine.hpp": '#include "multi/nsga2.hpp"\n'},
        ["src/engine/engine.hpp (layer 5 driving) includes multi/nsga2.hpp: layer 5 driving never uses multi/"],
        id="engine-names-an-algorithm"),
    pytest.param(
        {"src/evaluation/serial.hpp": '#include "engine/engine.hpp"\n'},
        ["folder cycle in src: engine -> evaluation -> engine: src/engine/engine.hpp includes "
         "evaluation/serial.hpp; src/evaluation/serial.hpp includes engine/engine.hpp"],
        id="same-layer-cycle"),
    pytest.param(
        # Three folders: each hop is named by the file that makes it.
        {"src/problems/problem.hpp": '#include "config/enums.hpp"\n'},
        ["folder cycle in src: config -> multi/problems -> problems -> config: src/config/enums.hpp includes "
         "multi/problems/zdt.hpp; src/multi/problems/zdt.hpp includes problems/problem.hpp; "
         "src/problems/problem.hpp includes config/enums.hpp"],
        id="three-folder-cycle"),
    pytest.param(
        {"src/run/control/slot.hpp": '#include "run/run.hpp"\n'},
        ["folder cycle in src: run -> run/control -> run: src/run/route.cpp includes run/control/slot.hpp; "
         "src/run/control/slot.hpp includes run/run.hpp"],
        id="folder-and-its-subfolder"),
    pytest.param(
        {"python/src/lib/ref.hpp": '#include "run/entry_hooks.hpp"\n', "python/src/run/entry_hooks.hpp": ""},
        ["python/src/lib/ref.hpp includes python/src/run/entry_hooks.hpp: the module's lib/ never uses run/"],
        id="module-entry-layer-reaches-up"),
    pytest.param(
        {"python/src/trees/tree.hpp": '#include "run/entry_hooks.hpp"\n',
         "python/src/run/entry_hooks.hpp": '#include "trees/tree.hpp"\n'},
        ["folder cycle in python/src: run -> trees -> run: python/src/run/entry_hooks.hpp includes "
         "python/src/trees/tree.hpp; python/src/trees/tree.hpp includes python/src/run/entry_hooks.hpp"],
        id="module-cycle"),
    pytest.param(
        {"python/src/run/run.hpp": ""},
        ["python/src/run/run.hpp hides src/run/run.hpp"],
        id="module-header-hides-core-header"),
    pytest.param(
        {"src/run/run.hpp": "#include <Python.h>\n"},
        ["src/run/run.hpp includes <Python.h> (layer 8 module): the core never uses Python"],
        id="core-includes-python"),
    pytest.param(
        {"src/evaluation/serial.hpp": "#include <tbb/parallel_for.h>\n"},
        ["src/evaluation/serial.hpp includes <tbb/parallel_for.h>: only src/pool.cpp includes TBB"],
        id="tbb-outside-the-pool"),
    pytest.param(
        {"src/widgets/gadget.hpp": '#include "error.hpp"\n'},
        ["src/widgets/gadget.hpp belongs to no layer"],
        id="folder-without-a-row"),
]


@pytest.mark.parametrize(("files", "expected"), BREAKS)
def test_a_planted_break_fails_naming_its_files(tmp_path, files, expected):
    code, lines = check(plant(tmp_path, {**CLEAN, **files}))
    assert code == 1
    assert lines == expected


def test_this_tree_keeps_the_rules():
    assert check(ROOT) == (0, [])


def test_the_table_names_every_folder_once_bottom_up():
    done = subprocess.run([sys.executable, str(TOOL), "--table"], capture_output=True, text=True, timeout=60,
                          check=True)
    rows = [line for line in done.stdout.splitlines() if line.startswith("| ") and line[2].isdigit()]
    assert [row.split()[1] for row in rows] == [str(n) for n in range(9)]
    folders = [name for row in rows for name in row.split("|")[2].replace("`", "").replace(",", " ").split()]
    assert len(folders) == len(set(folders))
    top = ROOT / "src"
    for path in top.iterdir():
        if path.is_dir():
            assert path.name in folders, path.name
