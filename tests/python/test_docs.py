"""The user guide under docs/ against the module: every code example runs, and the
configuration reference and the problem list agree with what the readers accept and
what the runs do."""

import builtins
import inspect
import json
import math
import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import quorlane

DOCS = pathlib.Path(__file__).resolve().parents[2] / "docs"
GUIDE = sorted(DOCS.glob("*.md"))


def python_blocks(text):
    return re.findall(r"^```python\n(.*?)^```", text, re.S | re.M)


def test_the_guide_is_there():
    names = {p.name for p in GUIDE}
    assert {"README.md", "getting-started.md", "configuration.md", "problems.md", "fitness.md"} <= names
    index = (DOCS / "README.md").read_text()
    for name in names - {"README.md"}:
        assert f"({name})" in index, f"docs/README.md does not link {name}"


MAIN_GUARD = 'if __name__ == "__main__":'


def builtins_without(*packages):
    """The builtins, with an import of any of `packages` failing as it does where they
    are not installed."""
    def guarded_import(name, *args, **kwargs):
        if name.partition(".")[0] in packages:
            raise ModuleNotFoundError(f"No module named '{name}'", name=name)
        return builtins.__import__(name, *args, **kwargs)

    return {**vars(builtins), "__import__": guarded_import}


@pytest.mark.parametrize("page", [p for p in GUIDE if python_blocks(p.read_text())], ids=lambda p: p.name)
def test_examples_run(page):
    # The blocks of a page run in order in one namespace, as a reader would type them; a
    # block written as a script runs its main part, as `python job.py` would. A reader
    # has NumPy and the module, not the test tools.
    name = f"docs_{page.stem.replace('-', '_')}"
    namespace = {"__builtins__": builtins_without("pytest", "_pytest")}
    for number, block in enumerate(python_blocks(page.read_text()), 1):
        namespace["__name__"] = "__main__" if MAIN_GUARD in block else name
        exec(compile(block, f"{page.name}, example {number}", "exec"), namespace)


SCRIPTS = [(page, block) for page in GUIDE for block in python_blocks(page.read_text()) if MAIN_GUARD in block]


def test_the_dask_example_is_a_script():
    assert [page.name for page, _ in SCRIPTS] == ["scaling.md"]


@pytest.mark.parametrize("page, block", SCRIPTS, ids=[page.name for page, _ in SCRIPTS])
def test_script_examples_run_as_scripts(page, block, tmp_path):
    # Pasted into a file and run with `python job.py`: worker processes that start a fresh
    # interpreter import the file again as their main module.
    script = tmp_path / "job.py"
    script.write_text(block)
    # The module is found where this process found it, whatever the folder the job runs in.
    found = [os.path.abspath(entry) for entry in os.environ.get("PYTHONPATH", "").split(os.pathsep) if entry]
    environment = {**os.environ, "PYTHONPATH": os.pathsep.join(found)}
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=environment, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-4000:]


# ---- The configuration reference --------------------------------------------------------

REFERENCE = (DOCS / "configuration.md").read_text()
UNKNOWN = "zzz_not_a_key"


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def table_after(text, start):
    """The rows (lists of cells) of the first Markdown table after `start`, or [] when a
    paragraph comes first (a record without keys)."""
    rows = []
    for line in text[start:].lstrip("\n").splitlines():
        if not line.startswith("|"):
            break
        rows.append(cells(line))
    return rows[2:]


def marked(kind):
    """{name: rows} for every `<!-- kind: name -->` marker."""
    out = {}
    for m in re.finditer(rf"<!-- {kind}: (.+?) -->", REFERENCE):
        assert m.group(1) not in out, f"{kind} {m.group(1)} is documented twice"
        out[m.group(1)] = table_after(REFERENCE, m.end())
    return out


def ticked(text):
    return re.findall(r"`([^`]*)`", text)


RECORDS = marked("record")
UNAVAILABLE = table_after(REFERENCE, REFERENCE.index("<!-- unavailable -->") + len("<!-- unavailable -->"))
FORMS = marked("forms")
COMPATIBILITY = marked("compatibility")


def documented_keys(rows):
    return [ticked(row[0])[0] for row in rows]


# The smallest run of each context, as a config dict; `place(config, record)` puts a
# record of the context where the reader reads it.
def base(algorithm, genome=None):
    return {"genome": genome or {"type": "real", "bounds": [[-3.0, 2.0], [-1.0, 4.0], [0.5, 3.0]]},
            "algorithm": algorithm, "objectives": ["minimize"], "stop": {"generations": 12}}


SELECT = {"type": "tournament", "size": 2}
GA = {"type": "ga", "population_size": 10, "seed": 5, "select": SELECT,
      "crossover": {"type": "blend", "alpha": 0.5}, "mutate": {"type": "gaussian", "sigma": 0.2, "rate": 0.5}}
ALGORITHM_BASES = {
    "ga": GA,
    "de": {"type": "de", "seed": 5},
    "neat": {"type": "neat", "seed": 5},
    "de with l_shade": {"type": "de", "seed": 5, "l_shade": 200},
    "es": {"type": "es", "parents": 4, "offspring": 12, "seed": 5},
    "cmaes": {"type": "cmaes", "seed": 5},
    "pso": {"type": "pso", "population_size": 8, "seed": 5},
    "open_es": {"type": "open_es", "population_size": 8, "seed": 5},
    "lbfgsb": {"type": "lbfgsb", "seed": 5},
    "mma": {"type": "mma", "seed": 5},
    "continuation": {"type": "continuation", "algorithm": {"type": "lbfgsb", "seed": 5}, "stages": 2},
    "nelder_mead": {"type": "nelder_mead", "seed": 5},
    "bo": {"type": "bo", "seed": 5},
    "first_order": {"type": "first_order", "seed": 5, "step": {"type": "adam", "learning_rate": 0.1}},
    "local_search": {"type": "local_search", "seed": 5, "neighbor": {"type": "gaussian", "sigma": 0.1, "rate": 0.5}},
    "islands": {"type": "islands", "seed": 5, "islands": [{"type": "ga", **{k: v for k, v in GA.items() if k != "type"},
                                                           "population_size": 6}] * 3},
}
SLOT = ("select", "crossover", "mutate", "scheme")  # the operator records of "ga"


def record_config(context, record):
    """A configuration whose `context` record is `record` (a dict without "type" for the
    tagged ones), everything else taken from the bases."""
    family, _, kind = context.partition(".")
    if family == "run":
        return {**base(GA), **record}
    if family == "stop":
        return {**base(GA), "stop": record}
    if family == "genome":
        return base(GA, {"type": kind, **record})
    if family == "algorithm":
        return base({**ALGORITHM_BASES.get(kind, {"type": kind}), **record}, NETWORK if kind == "neat" else None)
    if family == "optimizer":
        return base({"type": "open_es", "population_size": 8, "seed": 5, "optimizer": {"type": kind, **record}})
    if family == "variation":
        return base({"type": "nsga2", "population_size": 8, "variation": record})
    if family in SLOT:
        genome = ADAPTIVE if kind == "self_adaptive" else None
        algorithm = dict(GA, mutate={"type": "self_adaptive"}, crossover={"type": "uniform"}) if genome else GA
        return base({**algorithm, family: {"type": kind, **record}}, genome)
    raise AssertionError(f"no base run for {context}")


NETWORK = {"type": "network", "inputs": 2, "outputs": 1}
ADAPTIVE = {"type": "adaptive_real", "bounds": [[-3.0, 2.0], [-1.0, 4.0], [0.5, 3.0]], "initial_step": 0.5}


# The stage callback a continuation needs; the other algorithms never call it.
STAGED = {"on_stage": lambda index: None}


def refusal(config):
    with pytest.raises(ValueError) as caught:
        quorlane.run(json.dumps(config), lambda x: 0.0, **STAGED)
    return str(caught.value)


def reader_keys(context):
    """The keys the reader knows for a record, from its message for an unknown key."""
    message = refusal(record_config(context, {UNKNOWN: 1}))
    assert f"unknown field `{UNKNOWN}`" in message, message
    if "there are no fields" in message:
        return []
    return ticked(message.split("expected", 1)[1].split(" at line")[0])


def reader_tags(family):
    """A choice's tags in code order, from the reader's message for an unknown one."""
    if family == "genome":
        config = base(GA, {"type": "zzz_kind"})
    elif family == "algorithm":
        config = base({"type": "zzz_kind"})
    else:
        config = record_config(f"{family}.zzz_kind", {})
    message = refusal(config)
    assert "unknown variant `zzz_kind`" in message, message
    return ticked(message.split("expected", 1)[1].split(" at line")[0])


@pytest.mark.parametrize("context", [c for c in RECORDS if " with " not in c])
def test_documented_keys_are_the_readers(context):
    assert documented_keys(RECORDS[context]) == reader_keys(context)


def test_defaults_only_tables_name_known_keys():
    for context, rows in RECORDS.items():
        if " with " in context:
            whole = context.split(" with ")[0]
            assert set(documented_keys(rows)) <= set(documented_keys(RECORDS[whole]))


TAGGED = ["genome", "algorithm", "optimizer", "select", "crossover", "mutate", "scheme"]


@pytest.mark.parametrize("family", TAGGED)
def test_every_kind_is_documented(family):
    tags = reader_tags(family)
    # The list in the text, in code order.
    m = re.search(rf"<!-- tags: {family} -->\n(.*?)(?:\.\s|:\n)", REFERENCE, re.S)
    assert m, family
    listed = ticked(m.group(1).split(" of ", 1)[1])
    assert listed == tags
    documented = {c.split(".", 1)[1] for c in RECORDS if c.startswith(family + ".") and " with " not in c}
    if family == "algorithm":
        documented |= {ticked(row[0])[0] for row in UNAVAILABLE}
    assert documented == set(tags)


def test_unavailable_algorithms_list_the_readers_keys():
    for row in UNAVAILABLE:
        name = ticked(row[0])[0]
        assert ticked(row[1]) == reader_keys(f"algorithm.{name}"), name


def json_default(cell):
    """The default of a row when it is written as a JSON value (the cell starts with it)."""
    if not cell.startswith("`"):
        return None
    return json.loads(ticked(cell)[0])


def network_outcome(config):
    # A fitness that tells networks apart by their weights and their shape.
    def fitness(network):
        return float(network.feed_forward().activate([0.5, -1.0])[0]) + network.hidden()

    result = quorlane.run(json.dumps(config), fitness)
    del result["seconds"]
    best = result.pop("best_genome")
    result["best_genome"] = [(c.innovation, c.from_, c.to, c.weight, c.enabled) for c in best.connections()]
    return result


def outcome(config):
    if config["genome"]["type"] == "network":
        return network_outcome(config)
    result = quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "sphere", "dimensions": 3}),
                           **STAGED)
    del result["seconds"]
    result["best_genome"] = result["best_genome"].tolist()
    return result


DEFAULTS = [(context, documented_keys([row])[0], json_default(row[2]))
            for context, rows in RECORDS.items() for row in rows if json_default(row[2]) is not None]


@pytest.mark.parametrize("context, key, default", DEFAULTS, ids=[f"{c}:{k}" for c, k, _ in DEFAULTS])
def test_documented_defaults_are_the_runs(context, key, default):
    without = record_config(context, {})
    written = record_config(context, {key: default})
    assert outcome(without) == outcome(written)


def test_named_values_are_the_readers():
    checked = 0
    for context, rows in RECORDS.items():
        for row in rows:
            if not row[1].startswith("name:") or " with " in context:
                continue
            key = documented_keys([row])[0]
            needed = {"crossover.differential_evolution": {"f": 0.5, "cr": 0.5}}.get(context, {})
            message = refusal(record_config(context, {**needed, key: "zzz_name"}))
            assert "unknown variant `zzz_name`" in message, (context, key, message)
            names = [json.loads(n) for n in ticked(row[1])]
            assert names == ticked(message.split("expected", 1)[1].split(" at line")[0]), (context, key)
            checked += 1
    assert checked >= 7
    objectives = [json.loads(n) for n in ticked(RECORDS["run"][2][1])]
    message = refusal({**base(GA), "objectives": ["zzz_name"]})
    assert objectives == ticked(message.split("expected", 1)[1].split(" at line")[0])


@pytest.mark.parametrize("choice", sorted(FORMS))
def test_de_forms_run(choice):
    key = choice.rsplit(".", 1)[1]
    rows = FORMS[choice]
    assert rows
    for row in rows:
        form = json.loads(ticked(row[0])[0])
        assert outcome(base({**ALGORITHM_BASES["de"], key: form}))["generations"] == 12


# One record of each operator kind that reads; a genome takes the kinds that build.
OPERATORS = {
    "crossover": {"uniform": {}, "point": {"points": 1}, "none": {}, "simulated_binary": {"eta": 15.0},
                  "blend": {"alpha": 0.5}, "arithmetic": {}, "order": {}, "partially_mapped": {}, "cycle": {},
                  "edge_recombination": {}, "subtree": {}, "one_point": {},
                  "differential_evolution": {"f": 0.5, "cr": 0.5}},
    "mutate": {"bit_flip": {"rate": 0.2}, "uniform": {"rate": 0.2}, "gaussian": {"rate": 0.2, "sigma": 0.1},
               "polynomial": {"rate": 0.2, "eta": 20.0}, "swap": {"count": 1}, "inversion": {}, "insertion": {},
               "scramble": {}, "self_adaptive": {}, "subtree": {}, "point": {"rate": 0.2}, "hoist": {}, "shrink": {},
               "constant": {"sigma": 0.1},
               "mutations": {"mutations": [[1.0, {"type": "hoist"}], [3.0, {"type": "shrink"}]]}},
}
GENOMES = {
    "real": ({"type": "real", "bounds": [[-1.0, 1.0]] * 4}, {"type": "blend", "alpha": 0.5},
             {"type": "gaussian", "rate": 0.5, "sigma": 0.1}),
    "integer": ({"type": "integer", "bounds": [[0, 9]] * 4}, {"type": "uniform"}, {"type": "uniform", "rate": 0.5}),
    "binary": ({"type": "binary", "length": 8}, {"type": "uniform"}, {"type": "bit_flip", "rate": 0.2}),
    "adaptive_real": ({"type": "adaptive_real", "bounds": [[-1.0, 1.0]] * 4, "initial_step": 0.2},
                      {"type": "uniform"}, {"type": "self_adaptive"}),
    "permutation": ({"type": "permutation", "length": 6}, {"type": "order"}, {"type": "swap", "count": 1}),
    "gp": ({"type": "gp", "primitives": json.loads(quorlane.RegressionProblem("Koza-1").primitives()._json()),
            "max_depth": 6, "max_size": 64, "init": {"type": "grow", "depths": [1, 3]}},
           {"type": "subtree"}, {"type": "hoist"}),
}


@pytest.mark.parametrize("family", ["crossover", "mutate"])
def test_operator_compatibility_is_the_builders(family):
    rows = COMPATIBILITY[family]
    assert {ticked(row[0])[0] for row in rows} == set(GENOMES)
    assert set(OPERATORS[family]) == set(reader_tags(family))
    for row in rows:
        name = ticked(row[0])[0]
        genome, crossover, mutate = GENOMES[name]
        taken = set()
        for kind, keys in OPERATORS[family].items():
            algorithm = {**GA, "crossover": crossover, "mutate": mutate, family: {"type": kind, **keys}}
            config = {**base(algorithm, genome), "stop": {"generations": 1}}
            try:
                quorlane.run(json.dumps(config), lambda x: 0.0)
                taken.add(kind)
            except ValueError as refused:
                assert "doesn't work with" in str(refused) or "only" in str(refused), str(refused)
        assert set(ticked(row[1])) == taken, name


# ---- The problem list -------------------------------------------------------------------

PROBLEM_PAGE = (DOCS / "problems.md").read_text()


def problem_rows():
    rows = []
    for m in re.finditer(r"<!-- problems: (.+?) -->", PROBLEM_PAGE):
        for row in table_after(PROBLEM_PAGE, m.end()):
            rows.append((m.group(1), row))
    return rows


PROBLEMS = problem_rows()


def expanded_bounds(cell):
    """'[-1, 2] × 3, [0, 5]' as a list of [low, high] pairs."""
    pairs = []
    for low, high, times in re.findall(r"\[([^,\]]+), ([^\]]+)\](?: × (\d+))?", cell):
        pairs += [[float(low), float(high)]] * int(times or 1)
    return pairs


def test_every_problem_kind_is_listed_once():
    codes = [int(row[0]) for _, row in PROBLEMS if ticked(row[1])[0] != "royal_road" or "true" not in row[3]]
    assert sorted(codes + [56, 57]) == list(range(98))
    assert len(PROBLEMS) == 56 + 24 + 9 + 8


def problem_config(genome, sense):
    return json.dumps({"genome": genome, "algorithm": {"type": "ga", "population_size": 4, "seed": 1,
                                                       "select": {"type": "random"}, "crossover": {"type": "uniform"},
                                                       "mutate": MUTATIONS[genome["type"]]},
                       "objectives": [sense], "stop": {"generations": 1}})


MUTATIONS = {"real": {"type": "uniform", "rate": 0.5}, "integer": {"type": "uniform", "rate": 0.5},
             "binary": {"type": "bit_flip", "rate": 0.5}}


@pytest.mark.parametrize("table, row", PROBLEMS, ids=[f"{row[0]}-{row[2]}" for _, row in PROBLEMS])
def test_listed_problems_build_with_their_size(table, row):
    code, tag, name, description = int(row[0]), ticked(row[1])[0], row[2], json.loads(ticked(row[3])[0])
    size = int(row[4].split()[0])
    assert description["type"] == tag
    if table == "binary":
        kind, sense, said = {"type": "binary", "length": size + 1}, "maximize", f"{name} has {size} bits, but"
        right = {"type": "binary", "length": size}
    else:
        bounds = expanded_bounds(row[5])
        assert len(bounds) == size
        kind = "integer" if tag == "gear_train" else "real"
        if kind == "integer":
            bounds = [[int(low), int(high)] for low, high in bounds]
        sense, said = "minimize", f"{name} has {size} dimensions, but the genome has {size + 1} genes"
        wrong = {"type": kind, "bounds": bounds + [bounds[-1]]}
        right = {"type": kind, "bounds": bounds}
        kind = wrong
    # The tag and the code name the same kind; the wrong genome size is refused with the
    # problem's own size.
    for text in (json.dumps(description), json.dumps({**description, "type": code})):
        with pytest.raises(ValueError) as caught:
            quorlane.run(problem_config(kind, sense), None, problem=text)
        assert str(caught.value).startswith(said), str(caught.value)
    result = quorlane.run(problem_config(right, sense), None, problem=json.dumps(description))
    assert result["generations"] == 1


# ---- Documented ranges: a value just outside is refused ------------------------------------

SMALLEST = 5e-324
MINIMAL = {
    "select": {"tournament": {"size": 2}, "rank": {"pressure": 1.5}, "truncation": {"fraction": 0.5},
               "lexicographic_tournament": {"size": 2},
               "double_tournament": {"fitness_size": 2, "parsimony": 1.4, "size_first": False},
               "tarpeian": {"select": {"type": "random"}, "rate": 0.5}},
    "scheme": {"generational": {"elitism": 1}, "steady_state": {"replacements": 2},
               "mu_plus_lambda": {"lambda": 4}, "mu_comma_lambda": {"lambda": 12}},
    "optimizer": {"adam": {"learning_rate": 0.01, "beta1": 0.9, "beta2": 0.999},
                  "sgd": {"learning_rate": 0.01, "momentum": 0.9}},
    **OPERATORS,
}
GENOME_OF = {"bit_flip": "binary", "swap": "permutation", "self_adaptive": "adaptive_real"}
# The tree operators, by their context (a list crossover is also called "point").
GENOME_OF.update({c: "gp" for c in ("crossover.subtree", "mutate.subtree", "mutate.point", "mutate.constant")})


def documented_range(value_cell):
    """(values just outside a documented range, a value inside it), or None for a range
    this test does not read."""
    c, _, condition = value_cell.partition(";")
    found = documented_bounds(c)
    # A range with a further condition (on another key) is checked from outside only.
    return found and (found[0], None if condition else found[1])


def documented_bounds(c):
    if m := re.fullmatch(r"integer,(?: even,)? (\d+) to 2\^24", c):
        low = int(m.group(1))
        return ([low - 1] if low > 0 else []) + [2**24 + 1], low
    if m := re.fullmatch(r"integer, at least (\d+)", c):
        return [int(m.group(1)) - 1], int(m.group(1))
    if m := re.fullmatch(r"real, above 0, at most (\d+)", c):
        return [0.0, math.nextafter(float(m.group(1)), math.inf)], float(m.group(1))
    if m := re.fullmatch(r"real, (\d+) to (\d+)", c):
        low, high = float(m.group(1)), float(m.group(2))
        return [math.nextafter(low, -math.inf), math.nextafter(high, math.inf)], high
    if c in ("real, 0 or more and finite", "real, 0 or more"):
        return [-SMALLEST], 0.0
    if c in ("real, above 0 and finite", "real, positive and finite"):
        return [0.0], SMALLEST
    if c == "real, 0 or more and below 1":
        return [-SMALLEST, 1.0], 0.0
    return None


# MOEA/D and its differential-evolution crossover run with two objectives.
MOEAD = {"type": "moead", "weights": [[1.0, 0.0], [0.5, 0.5], [0.0, 1.0]], "seed": 5,
         "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                       "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.5}}}


def two_objectives(algorithm):
    return {**base(algorithm), "objectives": ["minimize", "minimize"]}


def range_config(context, key, value):
    family, _, kind = context.partition(".")
    if context == "algorithm.moead":
        return two_objectives({**MOEAD, key: value})
    if context == "crossover.differential_evolution":
        crossover = {"type": kind, **MINIMAL[family][kind], key: value}
        return two_objectives({**MOEAD, "variation": {**MOEAD["variation"], "crossover": crossover}})
    if family == "algorithm":
        return record_config(context, {key: value})
    record = {k: v for k, v in MINIMAL[family][kind].items() if key not in ("rate", "count") or k not in ("rate", "count")}
    record = {"type": kind, **record, key: value}
    if family == "optimizer":
        return base({"type": "open_es", "population_size": 8, "seed": 5, "optimizer": record})
    genome, crossover, mutate = GENOMES[GENOME_OF.get(context, GENOME_OF.get(kind, "real"))]
    return base({**GA, "crossover": crossover, "mutate": mutate, family: record}, genome)


RANGES = [(context, documented_keys([row])[0], documented_range(row[1]))
          for context, rows in RECORDS.items() if context.split(".")[0] in ("algorithm", "optimizer", *SLOT)
          for row in rows if documented_range(row[1])]


def test_ranges_are_read():
    assert len(RANGES) >= 35


@pytest.mark.parametrize("context, key, values", RANGES, ids=[f"{c}:{k}" for c, k, _ in RANGES])
def test_values_outside_the_documented_range_are_refused(context, key, values):
    below_or_above, inside = values
    if inside is not None:
        config = range_config(context, key, inside)
        values = [0.0] * len(config["objectives"])
        # MMA takes only a fitness with a gradient.
        gradient = {"gradient": lambda x: np.zeros(len(x))} if context == "algorithm.mma" else {}
        result = quorlane.run(json.dumps({**config, "stop": {"generations": 1}}),
                               lambda x: values[0] if len(values) == 1 else values, **gradient, **STAGED)
        # A one-point method stops at once on a flat function.
        assert result["generations"] == 1 or result["stop_reason"] == "converged"
    for value in below_or_above:
        message = refusal(range_config(context, key, value))
        assert "invalid setting" in message or "must be" in message, message


# ---- The multi-objective problem list -----------------------------------------------------

MULTI_PROBLEMS = table_after(PROBLEM_PAGE, PROBLEM_PAGE.index("<!-- multi-problems -->") + len("<!-- multi-problems -->"))


def test_every_multi_objective_kind_is_listed_in_code_order():
    assert [int(row[0]) for row in MULTI_PROBLEMS] == list(range(94))
    built = {name for m in range(2, 7) for name in quorlane.multi_problem_names(m)}
    listed = {row[2] for row in MULTI_PROBLEMS if row[6] != "not available yet"}
    assert built <= listed


@pytest.mark.parametrize("row", MULTI_PROBLEMS, ids=[row[1].strip("`") for row in MULTI_PROBLEMS])
def test_listed_multi_objective_problems(row):
    tag, name, description = ticked(row[1])[0], row[2], ticked(row[3])[0]
    assert json.loads(description)["type"] == tag
    if row[6] == "not available yet":
        with pytest.raises(ValueError) as caught:
            quorlane.problem_info(description)
        assert str(caught.value) == f'the problem "{tag}" is not available yet'
        return
    info = quorlane.problem_info(description)
    assert info["name"] == name
    assert len(info["objectives"]) == int(row[4])
    assert len(info["bounds"]) == int(row[5])
    assert info["constraints"] == int(row[6])


# ---- The signature of run, the model description -------------------------------------------

def test_the_documented_run_signature_is_the_modules():
    page = (DOCS / "fitness.md").read_text()
    written = re.search(r"^    (run\(.*?\))$", page, re.S | re.M).group(1)
    assert " ".join(written.split()) == f"run{inspect.signature(quorlane.run)}"
    # Every argument has its row in the table below the signature.
    rows = table_after(page, page.index("| Argument |") - 1)
    documented = [name for row in rows for name in ticked(row[0])]
    assert documented == list(inspect.signature(quorlane.run).parameters)


GP_PAGE = (DOCS / "gaussian-process.md").read_text()
MODEL_KEYS = table_after(GP_PAGE, GP_PAGE.index("<!-- model-keys -->") + len("<!-- model-keys -->"))
MODEL = {"bounds": [[0.0, 1.0], [0.0, 2.0]], "kernel": "squared_exponential", "noise": {"type": "learned", "min": 1e-4},
         "starts": 2, "seed": 3,
         "hyperparameters": {"mean": 0.5, "length_scales": [0.3, 0.6], "signal_variance": 2.0, "noise_variance": 1e-6}}


def model_from(description):
    points = np.array([[0.1, 0.2], [0.5, 1.5], [0.9, 0.7], [0.3, 1.9]])
    return quorlane.GaussianProcess(json.dumps(description), points, np.array([1.0, -0.5, 0.25, 2.0]))


def test_the_model_keys_are_the_readers():
    keys = [ticked(row[0])[0] for row in MODEL_KEYS]
    assert keys == list(MODEL)
    with pytest.raises(ValueError) as caught:
        model_from({**MODEL, UNKNOWN: 1})
    assert ticked(str(caught.value).split("expected", 1)[1].split(" at line")[0]) == keys


@pytest.mark.parametrize("row", MODEL_KEYS, ids=lambda row: ticked(row[0])[0])
def test_the_model_keys_are_required_as_documented(row):
    key = ticked(row[0])[0]
    without = {k: v for k, v in MODEL.items() if k != key}
    if row[1].startswith("yes"):
        with pytest.raises(ValueError, match=f"invalid model: missing field `{key}`"):
            model_from(without)
    else:
        # Left out, or null, the hyperparameters are learned.
        learned = model_from(without).hyperparameters
        assert model_from({**MODEL, key: None}).hyperparameters == learned != model_from(MODEL).hyperparameters


# ---- The page on the messages ---------------------------------------------------------------

MESSAGES_PAGE = (DOCS / "messages.md").read_text()


def names_table(kind):
    """{name in a message: the configuration cell} of a `<!-- names: kind -->` table; a cell
    with several names (`SubtreeMutation`, `ql.gp.SubtreeMutation`) gives a row each."""
    marker = f"<!-- names: {kind} -->"
    out = {}
    for row in table_after(MESSAGES_PAGE, MESSAGES_PAGE.index(marker) + len(marker)):
        for name in ticked(row[0]):
            out[name] = ticked(row[1])[0]
    return out


def tag_of(cell):
    """The "type" of a cell such as `{"type": "de"}` or `"crossover": {"type": "uniform"}`."""
    return re.search(r'"type": "(\w+)"', cell).group(1)


NAMED_ALGORITHMS = {name: tag_of(cell) for name, cell in names_table("algorithm").items()}
NAMED_GENOMES = {name: tag_of(cell) for name, cell in names_table("genome").items()}
NAMED_OPERATORS = {name: (cell.split(":", 1)[0].strip('"'), tag_of(cell)) for name, cell in names_table("operator").items()}


def listed(message, after):
    """The names of a message's list, `A, B or C` after the text `after`."""
    return re.split(r", (?:or )?| or ", message.split(after, 1)[1].rstrip("."))


def one_objective(algorithm, genome=None):
    return {**base(algorithm, genome), "stop": {"generations": 1}}


MULTI = {"crossover": {"type": "simulated_binary", "eta": 15.0}, "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.5}}
MULTI_BASES = {"nsga2": {"population_size": 8}, "nsga3": {"reference_directions": [[1.0, 0.0], [0.5, 0.5], [0.0, 1.0]]},
               "spea2": {"population_size": 8}, "moead": {"weights": [[1.0, 0.0], [0.5, 0.5], [0.0, 1.0]]},
               "sms_emoa": {"population_size": 8}}


def test_the_algorithm_names_are_the_readers_tags():
    assert set(NAMED_ALGORITHMS.values()) <= set(reader_tags("algorithm"))


# The algorithms that take every list genome name themselves elsewhere.
GENOME_BOUND = sorted(set(ALGORITHM_BASES) - {"de with l_shade", "ga", "islands", "local_search"})


@pytest.mark.parametrize("tag", GENOME_BOUND)
def test_an_algorithm_that_needs_a_genome_is_named_as_documented(tag):
    # On a binary genome the others name themselves and the genomes they take.
    message = refusal(one_objective(ALGORITHM_BASES[tag], {"type": "binary", "length": 3}))
    name, _, genomes = re.fullmatch(r"(\w+) (needs an? (.*) genome|evolves its own networks: it takes no genome)",
                                    message).group(1, 2, 3)
    assert NAMED_ALGORITHMS[name] == tag, message
    # Every genome the message names runs.
    for genome in re.split(r" or an? ", genomes) if genomes else []:
        kind = NAMED_GENOMES[genome]
        config = one_objective(ALGORITHM_BASES[tag], {"type": kind, "bounds": [[-1, 1]] * 3})
        assert quorlane.run(json.dumps(config), lambda x: 0.0, gradient=lambda x: np.zeros(len(x)),
                             **STAGED)["generations"] <= 1


def test_the_lists_of_algorithms_name_the_ones_the_configuration_takes():
    # "use Nsga2, ...": each of them runs two objectives.
    message = refusal({**base({"type": "de"}), "objectives": ["minimize", "minimize"]})
    named = {NAMED_ALGORITHMS[name] for name in listed(message.split(" for ")[0], "; use ")}
    assert named == set(MULTI_BASES)
    for tag in named:
        algorithm = {"type": tag, "seed": 1, "variation": MULTI, **MULTI_BASES[tag]}
        front = quorlane.run(json.dumps({**one_objective(algorithm), "objectives": ["minimize", "minimize"]}),
                              lambda x: [float(x[0]), float(x[1])])
        assert front["front_objectives"].shape[1] == 2
    # "Continuation wraps a gradient method: FirstOrder, Lbfgsb or Mma": each of them is taken.
    wrapping = refusal(one_objective({"type": "continuation", "stages": 1, "algorithm": {"type": "nelder_mead"}}))
    inner = {NAMED_ALGORITHMS[name] for name in listed(wrapping, ": ")}
    assert inner == {"first_order", "lbfgsb", "mma"}
    for tag in inner:
        wrapped = {"type": "continuation", "stages": 1, "algorithm": ALGORITHM_BASES[tag]}
        assert quorlane.run(json.dumps(one_objective(wrapped)), lambda x: float(x @ x), gradient=lambda x: 2.0 * x,
                             **STAGED)["stop_reason"] in ("converged", "generations")
    # "Moead has no eliminate_duplicates".
    moead = {"type": "moead", **MULTI_BASES["moead"], "variation": {**MULTI, "eliminate_duplicates": True}}
    message = refusal({**one_objective(moead), "objectives": ["minimize", "minimize"]})
    assert NAMED_ALGORITHMS[message.split()[0]] == "moead"


def test_the_tree_algorithms_are_named_as_documented():
    tree_genome = GENOMES["gp"][0]
    message = refusal(one_objective({"type": "de", "seed": 1}, tree_genome))
    assert message == "trees run with Ga, Islands of Ga, or Nsga2 of 2 objectives"
    assert [NAMED_ALGORITHMS[n] for n in ("Ga", "Islands", "Nsga2")] == ["ga", "islands", "nsga2"]
    islands = {"type": "islands", "islands": [{"type": "de", "seed": 1}] * 2}
    assert refusal(one_objective(islands, tree_genome)) == "the islands of trees are Ga"
    crossover, mutate = GENOMES["gp"][1:]
    trees = {"type": "ga", "population_size": 6, "seed": 1, "select": SELECT, "crossover": crossover, "mutate": mutate}
    for algorithm in (trees, {"type": "islands", "islands": [trees] * 2}):
        assert quorlane.run(json.dumps(one_objective(algorithm, tree_genome)), lambda tree: 0.0)["generations"] == 1


def operator_refusals(family, kind):
    """The messages of the genomes that refuse one operator kind under a GA."""
    messages = []
    for genome, crossover, mutate in GENOMES.values():
        record = {"type": kind, **MINIMAL[family][kind]} if kind in MINIMAL[family] else {"type": kind}
        algorithm = {**GA, "crossover": crossover, "mutate": mutate, family: record}
        try:
            quorlane.run(json.dumps(one_objective(algorithm, genome)), lambda x: 0.0)
        except ValueError as refused:
            messages.append(str(refused))
    return messages


@pytest.mark.parametrize("family", ["crossover", "mutate"])
def test_every_operator_is_named_as_documented(family):
    names = {name: kind for name, (where, kind) in NAMED_OPERATORS.items() if where == family}
    assert set(names.values()) == set(reader_tags(family))
    for name, kind in names.items():
        if name.startswith("ql.gp.") or kind == "none":
            continue
        messages = operator_refusals(family, kind)
        assert messages, kind
        assert all(m.startswith(f"{name} doesn't work with ") or m.startswith(f"{name} works with Moead only")
                   for m in messages), (kind, messages)
    # The tree genome's list of what it takes, in its own names.
    _, crossover, mutate = GENOMES["real"]
    gp, gp_crossover, gp_mutate = GENOMES["gp"]
    wrong = {"crossover": crossover, "mutate": mutate}[family]
    algorithm = {**GA, "crossover": gp_crossover, "mutate": gp_mutate, family: wrong}
    message = refusal(one_objective(algorithm, gp))
    taken = {names[name] for name in listed(message, "; use ")}
    assert taken == set(ticked(next(row[1] for row in COMPATIBILITY[family] if ticked(row[0])[0] == "gp")))
    if family == "crossover":
        # Every genome takes "none"; its name shows where it makes every child a copy.
        copies = {**GA, "crossover": {"type": "none"}, "mutation_rate": 0.0}
        name = next(n for n, k in names.items() if k == "none")
        assert f"the crossover doesn't recombine ({name})" in refusal(one_objective(copies))


# A value out of range of one key of each record that names its class in a key path.
OUT_OF_RANGE = {
    "Tournament": {"size": 0}, "Rank": {"pressure": 3.0}, "Truncation": {"fraction": 0.0},
    "LexicographicTournament": {"size": 0}, "DoubleTournament": {"fitness_size": 0, "parsimony": 1.4, "size_first": False},
    "Tarpeian": {"select": {"type": "random"}, "rate": 0.0},
    "Annealing": {"initial_temperature": 0.0, "cooling": 0.5}, "Tabu": {"tenure": 0}, "Pbi": {"theta": -1.0},
}


@pytest.mark.parametrize("name", sorted(OUT_OF_RANGE))
def test_key_paths_name_the_documented_records(name):
    where, kind = NAMED_OPERATORS[name]
    record = {"type": kind, **OUT_OF_RANGE[name]}
    if where == "select":
        config = one_objective({**GA, "select": record})
    elif where == "acceptance":
        config = one_objective({**ALGORITHM_BASES["local_search"], "acceptance": record})
    else:
        config = {**one_objective({**MOEAD, where: record}), "objectives": ["minimize", "minimize"]}
    assert re.match(rf"invalid setting `{name}\.\w+`", refusal(config))


def test_the_untagged_records_are_the_documented_ones():
    documented = re.findall(r"`untagged enum (\w+)`", MESSAGES_PAGE)
    assert documented == ["Config", "DeStrategy", "DeControl", "DeRestarts", "NelderMeadCoefficients"]
    for key, name in (("strategy", "DeStrategy"), ("control", "DeControl"), ("restarts", "DeRestarts")):
        assert f"untagged enum {name}" in refusal(one_objective({"type": "de", key: {UNKNOWN: 1}}))
    assert "untagged enum NelderMeadCoefficients" in refusal(one_objective({"type": "nelder_mead", "coefficients": 7}))


# ---- Every problem type with its keys

PROBLEM_KEYS = table_after(MESSAGES_PAGE, MESSAGES_PAGE.index("<!-- problem-keys -->") + len("<!-- problem-keys -->"))
# A value each key takes (the DC-DTLZ kinds read `a` and `b` as reals of their own).
KEY_VALUES = {"dimensions": 4, "noisy": False, "tolerance": 1e-4, "problem": {"type": "sphere", "dimensions": 4},
              "seed": 1, "bits": 8, "blocks": 2, "k": 3, "a": 2, "b": 3, "z": 2, "block_size": 4, "hierarchical": False,
              "n": 10, "neighborhood": "adjacent", "class": {"type": "uncorrelated"}, "items": 10, "range": 100,
              "instance": 1, "instances": 10, "weights": [1, 2, 3], "profits": [3, 2, 1], "capacity": 4,
              "variables": 12, "first_bits": 30, "substrings": 10, "objectives": 3, "factor": 10.0, "position": 4,
              "distance": 4, "radius": 2.0, "difficulty": [0.5, 0.5, 0.5]}
DC_VALUES = {"a": 3.0, "b": 0.5}


def test_every_problem_type_is_in_the_list_of_keys():
    types = [tag for row in PROBLEM_KEYS for tag in ticked(row[1])]
    assert len(types) == len(set(types))
    described = {ticked(row[1])[0] for _, row in PROBLEMS} | {ticked(row[1])[0] for row in MULTI_PROBLEMS}
    described |= {"shifted", "rotated"}  # the wrappers of problems.md's text
    assert set(types) == described


@pytest.mark.parametrize("row", PROBLEM_KEYS, ids=lambda row: row[0])
def test_the_listed_keys_describe_each_problem(row):
    optional = re.findall(r"\[`(\w+)`\]", row[0])
    required = re.findall(r"`(\w+)`", re.sub(r"\[`\w+`\]", "", row[0]))
    for tag in ticked(row[1]):
        values = {**KEY_VALUES, **(DC_VALUES if tag.startswith("dc") else {})}
        whole = {"type": tag, **{k: values[k] for k in required + optional}}
        assert quorlane.problem_info(json.dumps(whole))["name"], tag
        quorlane.problem_info(json.dumps({k: v for k, v in whole.items() if k not in optional}))
        for key in required:
            with pytest.raises(ValueError, match="data did not match any variant of untagged enum Config"):
                quorlane.problem_info(json.dumps({k: v for k, v in whole.items() if k != key}))
        with pytest.raises(ValueError, match="data did not match any variant of untagged enum Config"):
            quorlane.problem_info(json.dumps({**whole, UNKNOWN: 1}))


# ---- The docstrings lead to the guide

@pytest.mark.parametrize("name", [n for n in quorlane.__all__ if n == "run" or isinstance(getattr(quorlane, n), type)])
def test_run_and_every_class_name_their_page_of_the_guide(name):
    doc = getattr(quorlane, name).__doc__
    pages = re.findall(r"docs/([\w-]+\.md)", doc)
    assert pages, name
    assert all((DOCS / page).exists() for page in pages), pages
    # No name of a Python layer that the module does not have.
    assert not re.search(r"`ql\.|Python package|quorlane::", doc), doc


# ---- Links between the pages

def slug(heading):
    """The anchor a Markdown renderer gives a heading (GitHub's rule)."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


@pytest.mark.parametrize("page", GUIDE, ids=lambda p: p.name)
def test_links_between_pages_find_their_heading(page):
    for target, anchor in re.findall(r"\]\(((?:[\w-]+\.md)?)(?:#([\w-]+))?\)", page.read_text()):
        linked = DOCS / target if target else page
        assert linked.exists(), target
        if anchor:
            headings = re.findall(r"^#+ (.*)$", linked.read_text(), re.M)
            assert anchor in {slug(h) for h in headings}, (page.name, target, anchor)


def test_every_algorithm_is_listed_as_saving_checkpoints():
    paragraph = REFERENCE[REFERENCE.index("With `checkpoint=path`"):]
    paragraph = paragraph[:paragraph.index("saves its whole state")]
    assert sorted(ticked(paragraph)[2:]) == sorted(reader_tags("algorithm"))
