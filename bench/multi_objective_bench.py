"""The multi-objective cases of `make bench`: NSGA-II, NSGA-III, MOEA/D, SMS-EMOA and
SPEA2 against pymoo, pygmo and DEAP on the same problem, genes, population, operators
and generations, and the overhead of a Python fitness for NSGA-II.

Every side runs the whole thing (the initial population and every generation); a row
shows milliseconds per generation (run time / generations), the ratio ours/peer, the
target, and both sides' median hypervolume (moocore, at the case's reference point) and
evaluations. Times are medians over the seeds after an untimed warm-up run of a few
generations (which pays imports and first-use tables once per process).
"""

import dataclasses
import functools
import json
import math
import statistics
import traceback

import numpy as np

import functions
from harness import Unavailable, aligned_text, markdown_rows, stopwatch
from peers import deap_mo_peer, pygmo_mo_peer, pymoo_peer

TITLE = "# Benchmark results: multi-objective"
SBX_ETA, MUTATION_ETA = 15.0, 20.0
WARM_UP_GENERATIONS = 3
# A tie in hypervolume: ours at least the peer's minus this.
HV_SLACK = 1e-3

NOTES = [
    "Every side: SBX (eta 15, rate 0.9 unless stated) and polynomial mutation (eta 20, "
    "rate 1/n per gene, every child), genes in [0, 1], the same population and number of "
    "generations (pymoo's n_gen = generations + 1, since it counts the initial population). "
    "Ours runs the built-in problem serially; pymoo its NumPy problems; pygmo its C++ "
    "problems; DEAP its pure Python benchmarks. Ours, pymoo and pygmo time the whole run "
    "(the initial population included), and ms/gen is that time over the generations.",
    "Hypervolume: moocore on the final non-dominated front (pygmo's and DEAP's final "
    "population filtered by moocore), at the case's reference point; IGD (NSGA-III): "
    "moocore against das_dennis(3, 12) projected on the unit sphere. Quality is met when "
    "ours is at least the peer's median minus 0.001.",
    "Duplicates: ours and pymoo eliminate duplicate children (both defaults); pygmo and "
    "DEAP do not.",
    "DEAP loops as in its examples: NSGA-II = selTournamentDCD, then SBX on consecutive "
    "pairs and mutation of both children, selNSGA2 on parents + children; NSGA-III = the "
    "same variation on the shuffled population, selNSGA3 with uniform_reference_points; "
    "SPEA2 = selSPEA2 on archive + children and the parents drawn at random from the "
    "archive (selRandom: DEAP keeps no SPEA2 fitness for a tournament).",
    "mo2: DEAP over 5 generations only, timed without its initial population; its ms/gen "
    "is the time of those 5 generations over 5, and its front is not judged.",
    "mo4: MOEA/D with SBX (eta 20, rate 1.0) and max_replacements 20 against pymoo MOEAD "
    "(Tchebycheff, 20 neighbours, neighbour mating 0.9, no replacement limit); MOEA/D-DE "
    "(f 0.5, cr 1.0, 20 neighbours, neighbor_mating 0.9, max_replacements 2) against pygmo "
    "moead (grid weights, Tchebycheff, CR 1, F 0.5, eta_m 20, realb 0.9, limit 2). "
    "pymoo's MOEAD runs with fewer seeds (it takes half a minute a run), as DEAP's SPEA2.",
    "mo5: SMS-EMOA with 100 children per generation (pymoo SMSEMOA n_offsprings 100); the "
    "5-objective DTLZ2 row is one seed.",
    "mo7: NSGA-II on ZDT1 with a NumPy ZDT1 (batch=True) against a bare loop of the same "
    "251 batch calls on (100, 30) arrays and against ours on the built-in ZDT1; overhead "
    "per generation = (batch - bare calls - built-in) / 251, from the medians of the three, "
    "which run in turn seed by seed.",
]


@dataclasses.dataclass
class Side:
    """Medians of one side over its seeds, or why it did not run."""

    seconds: float = math.nan
    generations: int = 1
    hv: float = math.nan
    igd: float = math.nan
    evaluations: float = math.nan
    runs: int = 0
    unavailable: str = ""

    @property
    def per_generation(self):
        return self.seconds / self.generations

    @property
    def available(self):
        return not self.unavailable


def _median(values):
    values = [v for v in values if not math.isnan(v)]
    return statistics.median(values) if values else math.nan


def _metrics(front, reference, igd_front=None):
    import moocore

    front = np.asarray(front, dtype=np.float64)
    if front.size == 0:
        return math.nan, math.nan
    front = moocore.filter_dominated(front)
    hv = float(moocore.hypervolume(front, ref=reference))
    igd = math.nan if igd_front is None else float(moocore.igd(front, ref=igd_front))
    return hv, igd


def measure(side, seeds, generations, reference, igd_front=None, warm_up=None):
    """Runs `side(seed)` -> (seconds, front, evaluations) once per seed after the warm-up
    `warm_up(seed)` (untimed), and keeps the medians."""
    runs = []
    try:
        if warm_up is not None:
            warm_up(seeds[0])
        for seed in seeds:
            seconds, front, evaluations = side(seed)
            runs.append((seconds, *_metrics(front, reference, igd_front), evaluations))
    except Unavailable as reason:
        return Side(unavailable=str(reason) or "not available")
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as error:  # a failing side must not stop the other cases
        detail = traceback.format_exception_only(type(error), error)[-1].strip()
        return Side(unavailable=f"failed: {detail}")
    return Side(seconds=_median([r[0] for r in runs]), generations=generations, hv=_median([r[1] for r in runs]),
                igd=_median([r[2] for r in runs]), evaluations=_median([float(r[3]) for r in runs]), runs=len(runs))


# Our side.

def _module():
    try:
        import quorlane
    except ImportError as error:
        raise Unavailable(f"quorlane cannot be imported: {error}")
    return quorlane


def ours(seed, algorithm, problem, genes, objectives, generations, population=None, divisions=None,
         crossover_rate=0.9, crossover_eta=SBX_ETA, fitness=None, batch=False, **settings):
    module = _module()
    crossover = {"type": "simulated_binary", "eta": crossover_eta}
    if settings.pop("differential_evolution", False):
        crossover = {"type": "differential_evolution", "f": 0.5, "cr": 1.0}
    record = {"type": algorithm, "seed": seed,
              "variation": {"crossover": crossover, "crossover_rate": crossover_rate,
                            "mutate": {"type": "polynomial", "eta": MUTATION_ETA, "rate": 1.0 / genes}}}
    if algorithm == "moead":
        record["weights"] = module.das_dennis(objectives, divisions).tolist()
    else:
        record["population_size"] = population
    if algorithm == "nsga3":
        record["reference_directions"] = module.das_dennis(objectives, divisions).tolist()
    record.update(settings)
    text = json.dumps({"genome": {"type": "real", "bounds": [[0.0, 1.0]] * genes}, "algorithm": record,
                       "objectives": ["minimize"] * objectives, "stop": {"generations": generations}})
    problem_text = None
    if fitness is None:
        spec = {"type": problem, "variables": genes}
        if problem.startswith("dtlz"):
            spec["objectives"] = objectives
        problem_text = json.dumps(spec)
    options = {"batch": True} if batch else {}
    try:
        seconds, result = stopwatch(module.run, text, fitness, problem=problem_text, **options)
    except (ValueError, TypeError, NotImplementedError) as error:
        raise Unavailable(f"run refused the case: {type(error).__name__}: {error}")
    return seconds, result["front_objectives"], result["evaluations"]


# The sides of one case and its rows.

@dataclasses.dataclass
class Row:
    case: str
    ours: Side
    peer_name: str
    peer: Side
    # kind "time": ours/peer per generation at most `limit` and hypervolume not worse;
    # "per_generation": ours under `limit` ms per generation; "overhead": see case mo7;
    # "info": no target.
    kind: str
    limit: float = math.nan
    judge_quality: bool = True
    overhead_us: float = math.nan

    def ratio(self):
        if not (self.ours.available and self.peer.available) or not self.peer.per_generation > 0:
            return math.nan
        return self.ours.per_generation / self.peer.per_generation

    def target(self):
        if self.kind == "time":
            return f"<= {self.limit:g}" + (", HV" if self.judge_quality else "")
        if self.kind == "per_generation":
            return f"< {self.limit:g} ms/gen"
        if self.kind == "overhead":
            figure = "" if math.isnan(self.overhead_us) else f"{self.overhead_us:.1f} us/gen "
            return figure + f"(< {self.limit:g})"
        return "-"

    def verdict(self):
        if self.kind == "info":
            return "-"
        if self.kind == "per_generation":
            if not self.ours.available:
                return "-"
            return "met" if self.ours.per_generation * 1e3 < self.limit else "missed: time"
        if self.kind == "overhead":
            if math.isnan(self.overhead_us):
                return "-"
            return "met" if self.overhead_us < self.limit else f"missed: {self.overhead_us:.1f} us"
        r = self.ratio()
        if math.isnan(r):
            return "-"
        fast = r <= self.limit
        good = not self.judge_quality or not (self.ours.hv < self.peer.hv - HV_SLACK)
        if fast and good:
            return "met"
        return "missed: " + ", ".join(w for w, bad in (("time", not fast), ("HV", not good)) if bad)


def _ms(side):
    if side.unavailable == "-":
        return "-"
    return "n/a" if not side.available else f"{side.per_generation * 1e3:.4g}"


def _hv(side, judged=True):
    if not side.available or math.isnan(side.hv) or not judged:
        return "-"
    text = f"{side.hv:.5f}"
    if not math.isnan(side.igd):
        text += f" (IGD {side.igd:.5f})"
    return text


def _evals(side):
    return "-" if not side.available or math.isnan(side.evaluations) else f"{side.evaluations:.0f}"


HEADER = ("case", "ours ms/gen", "peer", "peer ms/gen", "ours/peer", "target", "verdict", "ours HV", "peer HV",
          "ours evals", "peer evals")


def cells(row):
    r = row.ratio()
    return (row.case, _ms(row.ours), row.peer_name, _ms(row.peer), "-" if math.isnan(r) else f"{r:.3g}",
            row.target(), row.verdict(), _hv(row.ours), _hv(row.peer, row.judge_quality), _evals(row.ours),
            _evals(row.peer))


def text(rows):
    return aligned_text([HEADER] + [cells(r) for r in rows])


def markdown(rows):
    return markdown_rows(HEADER, [cells(r) for r in rows])


def unavailable_notes(rows):
    seen, notes = set(), []
    for r in rows:
        for who, s in (("ours", r.ours), (r.peer_name, r.peer)):
            if not s.available and s.unavailable != "-" and (r.case, who) not in seen:
                seen.add((r.case, who))
                notes.append(f"{r.case}, {who}: {s.unavailable}")
    return notes


def _sides(runner, seeds, setting, reference, igd_front=None, **extra):
    """Measures `runner` (ours or a peer's `run`) on `setting`, warmed up by a short run."""
    args = {**setting, **extra}
    side = functools.partial(runner, **args)
    warm = functools.partial(runner, **{**args, "generations": min(WARM_UP_GENERATIONS, args["generations"])})
    return measure(side, seeds, args["generations"], reference, igd_front, warm)


ZDT1 = dict(problem="zdt1", genes=30, objectives=2)

# Our side of each case, by name, for bench/profile_ours.py: the keyword arguments of `ours`.
PROFILE_SIDES = {
    "mo_nsga2": dict(algorithm="nsga2", population=100, generations=250, **ZDT1),
    "mo_nsga2_1000": dict(algorithm="nsga2", population=1000, generations=100, **ZDT1),
    "mo_nsga3": dict(algorithm="nsga3", problem="dtlz2", genes=12, objectives=3, population=92, divisions=12,
                     generations=250, crossover_rate=1.0, crossover_eta=30.0),
    "mo_moead_zdt1": dict(algorithm="moead", divisions=99, generations=250, crossover_rate=1.0, crossover_eta=20.0,
                          max_replacements=20, **ZDT1),
    "mo_moead_de_dtlz1": dict(algorithm="moead", problem="dtlz1", genes=7, objectives=3, divisions=12,
                              generations=400, crossover_rate=1.0, differential_evolution=True, neighbors=20,
                              neighbor_mating=0.9, max_replacements=2),
    "mo_sms_emoa": dict(algorithm="sms_emoa", population=100, generations=250, offspring=100, **ZDT1),
    "mo_sms_emoa5": dict(algorithm="sms_emoa", problem="dtlz2", genes=14, objectives=5, population=100,
                         offspring=100, generations=40),
    "mo_spea2": dict(algorithm="spea2", population=100, generations=250, **ZDT1),
}


def case_nsga2(seeds, few_seeds):
    setting = dict(algorithm="nsga2", population=100, generations=250, **ZDT1)
    ref = [1.1, 1.1]
    label = "mo1 NSGA-II, ZDT1 30 genes, pop 100, 250 gen"
    our = _sides(ours, seeds, setting, ref)
    return [
        Row(label, our, "pymoo NSGA2", _sides(pymoo_peer.run, seeds, setting, ref), "time", 0.05),
        Row(label, our, "pygmo nsga2", _sides(pygmo_mo_peer.run, seeds, setting, ref), "time", 1.0),
        Row(label, our, "DEAP selNSGA2", _sides(deap_mo_peer.run, seeds, setting, ref), "time", 0.05),
    ]


def case_nsga2_large(seeds, few_seeds):
    setting = dict(algorithm="nsga2", population=1000, generations=100, **ZDT1)
    ref = [1.1, 1.1]
    label = "mo2 NSGA-II, ZDT1 30 genes, pop 1000, 100 gen"
    our = _sides(ours, seeds, setting, ref)
    deap_setting = {**setting, "generations": 5}
    deap = measure(functools.partial(deap_mo_peer.run, time_generations_only=True, **deap_setting), seeds, 5, ref,
                   warm_up=functools.partial(deap_mo_peer.run, **{**deap_setting, "generations": 1}))
    return [
        Row(label, our, "-", Side(unavailable="-"), "per_generation", 10.0, judge_quality=False),
        Row(label, our, "pymoo NSGA2", _sides(pymoo_peer.run, seeds, setting, ref), "time", 0.05),
        Row(label, our, "pygmo nsga2", _sides(pygmo_mo_peer.run, seeds, setting, ref), "time", 1.0),
        Row(label, our, "DEAP selNSGA2, 5 gen", deap, "time", 0.05, judge_quality=False),
    ]


def _sphere_front(objectives, divisions):
    w = np.asarray(_module().das_dennis(objectives, divisions), dtype=np.float64)
    return w / np.linalg.norm(w, axis=1, keepdims=True)


def case_nsga3(seeds, few_seeds):
    setting = dict(algorithm="nsga3", problem="dtlz2", genes=12, objectives=3, population=92, divisions=12,
                   generations=250, crossover_rate=1.0, crossover_eta=30.0)
    ref = [1.1] * 3
    try:
        optimal = _sphere_front(3, 12)
    except Unavailable:
        optimal = None
    label = "mo3 NSGA-III, DTLZ2 3-obj 12 genes, pop 92, 250 gen"
    our = _sides(ours, seeds, setting, ref, optimal)
    return [
        Row(label, our, "pymoo NSGA3", _sides(pymoo_peer.run, seeds, setting, ref, optimal), "time", 0.05),
        Row(label, our, "pygmo nsga3", _sides(pygmo_mo_peer.run, seeds, setting, ref, optimal), "time", 1.0),
        Row(label, our, "DEAP selNSGA3", _sides(deap_mo_peer.run, seeds, setting, ref, optimal), "time", 0.05),
    ]


def case_moead(seeds, few_seeds):
    rows = []
    for problem, genes, k, divisions, generations, ref in (("zdt1", 30, 2, 99, 250, [1.1, 1.1]),
                                                           ("dtlz1", 7, 3, 12, 400, [1.0] * 3)):
        base = dict(problem=problem, genes=genes, objectives=k, divisions=divisions, generations=generations,
                    population=len(_module().das_dennis(k, divisions)), crossover_rate=1.0)
        shape = f"{problem.upper()} {k}-obj {genes} genes, {base['population']} weights, {generations} gen"
        sbx = dict(algorithm="moead", crossover_eta=20.0, **base)
        our = _sides(ours, seeds, sbx, ref, max_replacements=20)
        pymoo = _sides(pymoo_peer.run, few_seeds, sbx, ref)
        rows.append(Row(f"mo4 MOEA/D, {shape}", our, "pymoo MOEAD", pymoo, "time", 0.05))
        de = dict(algorithm="moead", **base)
        our_de = _sides(ours, seeds, de, ref, differential_evolution=True, neighbors=20, neighbor_mating=0.9,
                        max_replacements=2)
        pygmo = _sides(pygmo_mo_peer.run, seeds, de, ref)
        rows.append(Row(f"mo4 MOEA/D-DE, {shape}", our_de, "pygmo moead", pygmo, "time", 1.0))
    return rows


def case_sms_emoa(seeds, few_seeds):
    setting = dict(algorithm="sms_emoa", population=100, generations=250, offspring=100, **ZDT1)
    ref = [1.1, 1.1]
    label = "mo5 SMS-EMOA, ZDT1 30 genes, pop 100, 250 gen"
    rows = [Row(label, _sides(ours, seeds, setting, ref), "pymoo SMSEMOA", _sides(pymoo_peer.run, seeds, setting, ref),
                "time", 0.05)]
    five = dict(algorithm="sms_emoa", problem="dtlz2", genes=14, objectives=5, population=100, offspring=100,
                generations=40)
    ref5 = [1.1] * 5
    label = "mo5 SMS-EMOA, DTLZ2 5-obj 14 genes, pop 100, 40 gen, 1 seed"
    rows.append(Row(label, _sides(ours, seeds[:1], five, ref5), "pymoo SMSEMOA",
                    _sides(pymoo_peer.run, seeds[:1], five, ref5), "time", 1.0))
    return rows


def case_spea2(seeds, few_seeds):
    setting = dict(algorithm="spea2", population=100, generations=250, **ZDT1)
    ref = [1.1, 1.1]
    label = "mo6 SPEA2, ZDT1 30 genes, pop 100, 250 gen"
    our = _sides(ours, seeds, setting, ref)
    return [
        Row(label, our, "pymoo SPEA2", _sides(pymoo_peer.run, seeds, setting, ref), "time", 0.05),
        Row(label, our, "DEAP selSPEA2", _sides(deap_mo_peer.run, few_seeds, setting, ref), "time", 0.05),
    ]


def _bare_batch(seed, generations, population, genes):
    """The same number of batch calls on arrays of the same shape, with no optimiser."""
    rng = np.random.default_rng(seed)
    x = rng.random((population, genes))

    def go():
        for _ in range(generations + 1):
            functions.zdt1_batch(x)

    seconds, _ = stopwatch(go)
    return seconds, functions.zdt1_batch(x)[0], (generations + 1) * population


def _interleaved(sides, seeds, reference):
    """Measures several short sides seed by seed in turn, so that a change of the machine's
    load falls on all of them alike (their difference is the figure of interest)."""
    runs = [[] for _ in sides]
    try:
        for side, _ in sides:
            side(seeds[0])  # warm-up
        for seed in seeds:
            for n, (side, _) in enumerate(sides):
                runs[n].append(side(seed))
    except Unavailable as reason:
        return [Side(unavailable=str(reason) or "not available") for _ in sides]
    out = []
    for (_, generations), done in zip(sides, runs):
        metrics = [_metrics(front, reference) for _, front, _ in done]
        out.append(Side(seconds=_median([r[0] for r in done]), generations=generations,
                        hv=_median([h for h, _ in metrics]), evaluations=_median([float(r[2]) for r in done]),
                        runs=len(done)))
    return out


def case_python_fitness(seeds, few_seeds):
    setting = dict(algorithm="nsga2", population=100, generations=250, **ZDT1)
    ref = [1.1, 1.1]
    batch, builtin, bare = _interleaved([
        (functools.partial(ours, fitness=functions.zdt1_batch, batch=True, **setting), 250),
        (functools.partial(ours, **setting), 250),
        (functools.partial(_bare_batch, generations=250, population=100, genes=30), 250),
    ], seeds, ref)
    overhead = math.nan
    if batch.available and builtin.available and bare.available:
        overhead = (batch.seconds - bare.seconds - builtin.seconds) / 251 * 1e6
    label = "mo7 Python fitness, NSGA-II, ZDT1 in NumPy, batch"
    return [
        Row(label, batch, "bare batch calls + ours built-in", Side(seconds=bare.seconds + builtin.seconds,
                                                                   generations=250, hv=builtin.hv,
                                                                   evaluations=builtin.evaluations,
                                                                   unavailable=bare.unavailable or builtin.unavailable),
            "overhead", 20.0, overhead_us=overhead),
        Row(label, batch, "bare batch calls", bare, "info", judge_quality=False),
        Row(label, batch, "ours on the built-in ZDT1", builtin, "info"),
    ]


CASES = {
    "mo1": case_nsga2,
    "mo2": case_nsga2_large,
    "mo3": case_nsga3,
    "mo4": case_moead,
    "mo5": case_sms_emoa,
    "mo6": case_spea2,
    "mo7": case_python_fitness,
}


def versions():
    import importlib

    found = []
    for name in ("pymoo", "pygmo", "deap", "moocore"):
        try:
            found.append(f"{name} {importlib.import_module(name).__version__}")
        except ImportError:
            found.append(f"{name} missing")
    return found
