"""The user guide under docs/ against the module: every code example runs, and the
configuration reference and the problem list agree with what the readers accept and
what the runs do."""

import json
import math
import pathlib
import re

import numpy as np
import pytest

import _quorlane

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


@pytest.mark.parametrize("page", [p for p in GUIDE if python_blocks(p.read_text())], ids=lambda p: p.name)
def test_examples_run(page):
    # The blocks of a page run in order in one namespace, as a reader would type them.
    namespace = {"__name__": f"docs_{page.stem.replace('-', '_')}"}
    for number, block in enumerate(python_blocks(page.read_text()), 1):
        exec(compile(block, f"{page.name}, example {number}", "exec"), namespace)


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
        _quorlane.run(json.dumps(config), lambda x: 0.0, **STAGED)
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

    result = _quorlane.run(json.dumps(config), fitness)
    del result["seconds"]
    best = result.pop("best_genome")
    result["best_genome"] = [(c.innovation, c.from_, c.to, c.weight, c.enabled) for c in best.connections()]
    return result


def outcome(config):
    if config["genome"]["type"] == "network":
        return network_outcome(config)
    result = _quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "sphere", "dimensions": 3}),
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
    "gp": ({"type": "gp", "primitives": json.loads(_quorlane.RegressionProblem("Koza-1").primitives()._json()),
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
                _quorlane.run(json.dumps(config), lambda x: 0.0)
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
            _quorlane.run(problem_config(kind, sense), None, problem=text)
        assert str(caught.value).startswith(said), str(caught.value)
    result = _quorlane.run(problem_config(right, sense), None, problem=json.dumps(description))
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
        result = _quorlane.run(json.dumps({**config, "stop": {"generations": 1}}),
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
    built = {name for m in range(2, 7) for name in _quorlane.multi_problem_names(m)}
    listed = {row[2] for row in MULTI_PROBLEMS if row[6] != "not available yet"}
    assert built <= listed


@pytest.mark.parametrize("row", MULTI_PROBLEMS, ids=[row[1].strip("`") for row in MULTI_PROBLEMS])
def test_listed_multi_objective_problems(row):
    tag, name, description = ticked(row[1])[0], row[2], ticked(row[3])[0]
    assert json.loads(description)["type"] == tag
    if row[6] == "not available yet":
        with pytest.raises(ValueError) as caught:
            _quorlane.problem_info(description)
        assert str(caught.value) == f'the problem "{tag}" is not available yet'
        return
    info = _quorlane.problem_info(description)
    assert info["name"] == name
    assert len(info["objectives"]) == int(row[4])
    assert len(info["bounds"]) == int(row[5])
    assert info["constraints"] == int(row[6])
