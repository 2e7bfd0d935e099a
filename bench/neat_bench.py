"""NEAT on XOR against neat-python: success rate, generations and time per generation.

Both sides evolve a population of 150 from fully connected 2-input, 1-output networks
under the same settings (our defaults; neat-python configured to match), each with its
own Python fitness, 4 minus the squared error over the four cases, until 3.9 or 300
generations. Reported over the seeds: the share of runs that reach 3.9, the median
generations and evaluations of those that do (beside the 4,755 evaluations published for
the original NEAT), and the median seconds per generation of every run. Goal: at least
20 times faster per generation.

    python bench/neat_bench.py [--seeds 30]
"""

import argparse
import json
import statistics
import time

import numpy as np

import quorlane
from neat_peer import config_file, neat_python_available

TITLE = "# Benchmark results: NEAT"
POPULATION = 150
TARGET = 3.9
GENERATIONS = 300
PUBLISHED_EVALUATIONS = 4755
CASES = [(0.0, 0.0, 0.0), (0.0, 1.0, 1.0), (1.0, 0.0, 1.0), (1.0, 1.0, 0.0)]
X = np.array([c[:2] for c in CASES])
Y = np.array([c[2] for c in CASES])

# Our defaults written out in neat-python's terms. Where the two differ in kind: a node
# bias there is the weight of our bias input's connection (same start and mutation), and
# its compatibility distance also counts node genes.
NEAT_PYTHON_CONFIG = f"""
[NEAT]
fitness_criterion     = max
fitness_threshold     = {TARGET}
pop_size              = {POPULATION}
reset_on_extinction   = False
no_fitness_termination = False

[DefaultGenome]
num_inputs              = 2
num_hidden              = 0
num_outputs             = 1
initial_connection      = full_direct
feed_forward            = True
activation_default      = sigmoid
activation_mutate_rate  = 0.0
activation_options      = sigmoid
aggregation_default     = sum
aggregation_mutate_rate = 0.0
aggregation_options     = sum
bias_init_mean          = 0.0
bias_init_stdev         = 1.0
bias_init_type          = gaussian
bias_max_value          = 1e9
bias_min_value          = -1e9
bias_mutate_power       = 1.0
bias_mutate_rate        = 0.72
bias_replace_rate       = 0.08
response_init_mean      = 1.0
response_init_stdev     = 0.0
response_init_type      = gaussian
response_max_value      = 1.0
response_min_value      = 1.0
response_mutate_power   = 0.0
response_mutate_rate    = 0.0
response_replace_rate   = 0.0
weight_init_mean        = 0.0
weight_init_stdev       = 1.0
weight_init_type        = gaussian
weight_max_value        = 1e9
weight_min_value        = -1e9
weight_mutate_power     = 1.0
weight_mutate_rate      = 0.72
weight_replace_rate     = 0.08
enabled_default         = True
enabled_mutate_rate     = 0.0
enabled_rate_to_true_add = 0.0
enabled_rate_to_false_add = 0.0
compatibility_disjoint_coefficient = 1.0
compatibility_weight_coefficient   = 0.4
conn_add_prob           = 0.05
conn_delete_prob        = 0.0
node_add_prob           = 0.03
node_delete_prob        = 0.0
single_structural_mutation = False
structural_mutation_surer = default

[DefaultSpeciesSet]
compatibility_threshold = 3.0

[DefaultStagnation]
species_fitness_func = max
max_stagnation       = 15
species_elitism      = 1

[DefaultReproduction]
elitism            = 1
survival_threshold = 0.2
min_species_size   = 1
"""


def our_fitness(network):
    d = network.feed_forward().activate(X)[:, 0] - Y
    return 4.0 - float(d @ d)


def run_ours(seed):
    inside = [0.0]

    def fitness(network):
        start = time.perf_counter()
        value = our_fitness(network)
        inside[0] += time.perf_counter() - start
        return value

    config = json.dumps({"genome": {"type": "network", "inputs": 2, "outputs": 1},
                         "algorithm": {"type": "neat", "seed": seed, "population_size": POPULATION},
                         "objectives": ["maximize"], "stop": {"generations": GENERATIONS, "target": TARGET}})
    start = time.perf_counter()
    result = quorlane.run(config, fitness)
    seconds = time.perf_counter() - start
    # Generation 0 is the first population: generations + 1 were evaluated.
    evaluated = result["generations"] + 1
    return (result["best_fitness"] >= TARGET, result["generations"], result["evaluations"], seconds / evaluated,
            (seconds - inside[0]) / evaluated)


def neat_python_config(path):
    import neat

    return neat.Config(neat.DefaultGenome, neat.DefaultReproduction, neat.DefaultSpeciesSet, neat.DefaultStagnation,
                       path)


def run_neat_python(seed, path):
    import random

    import neat

    random.seed(seed)
    config = neat_python_config(path)
    evaluations = [0, 0, 0.0]  # genomes, generations evaluated, seconds in the fitness

    def evaluate(genomes, config):
        start = time.perf_counter()
        evaluations[0] += len(genomes)
        evaluations[1] += 1
        for _, genome in genomes:
            net = neat.nn.FeedForwardNetwork.create(genome, config)
            error = 0.0
            for a, b, want in CASES:
                out = net.activate((a, b))[0]
                error += (out - want) ** 2
            genome.fitness = 4.0 - error
        evaluations[2] += time.perf_counter() - start

    population = neat.Population(config)
    start = time.perf_counter()
    winner = population.run(evaluate, GENERATIONS)
    seconds = time.perf_counter() - start
    solved = winner is not None and winner.fitness is not None and winner.fitness >= TARGET
    return (solved, evaluations[1] - 1, evaluations[0], seconds / evaluations[1],
            (seconds - evaluations[2]) / evaluations[1])


def summary(runs):
    solved = [r for r in runs if r[0]]
    return {"runs": len(runs), "solved": len(solved),
            "generations": statistics.median(r[1] for r in solved) if solved else None,
            "evaluations": statistics.median(r[2] for r in solved) if solved else None,
            "seconds": statistics.median(r[3] for r in runs), "outside": statistics.median(r[4] for r in runs)}


def measure(seeds=30):
    peer_available = neat_python_available()
    ours, theirs = [], []
    with config_file(NEAT_PYTHON_CONFIG) as path:
        for seed in range(1, seeds + 1):  # interleaved, so that drift of the machine hits both sides
            ours.append(run_ours(seed))
            if peer_available:
                theirs.append(run_neat_python(seed, path))
    return {"quorlane": summary(ours), "neat-python": summary(theirs) if theirs else None}


def versions():
    try:
        from importlib.metadata import version

        return [f"neat-python {version('neat-python')}"]
    except Exception:  # noqa: BLE001 - a missing peer is reported, not raised
        return ["neat-python missing"]


def rows(figures):
    ours = figures["quorlane"]
    theirs = figures["neat-python"]
    out = []
    for name, f in (("quorlane", ours), ("neat-python", theirs)):
        if f is None:
            out.append((name, "not available", "", "", "", "", "", ""))
            continue
        gens = "-" if f["generations"] is None else f"{f['generations']:g}"
        evals = "-" if f["evaluations"] is None else f"{f['evaluations']:g}"
        out.append((name, f"{f['solved']}/{f['runs']}", gens, evals, f"{f['seconds'] * 1e3:.3f}",
                    f"{f['seconds'] / ours['seconds']:.1f}", f"{f['outside'] * 1e3:.3f}",
                    f"{f['outside'] / ours['outside']:.1f}"))
    return out


HEADER = ("side", "solved", "median generations (solved)", "median evaluations (solved)", "ms per generation",
          "ms per generation / ours", "ms per generation outside the fitness", "outside the fitness / ours")


def text(figures):
    table = [HEADER] + rows(figures)
    widths = [max(len(r[i]) for r in table) for i in range(len(HEADER))]
    lines = ["  ".join(c.ljust(w) for c, w in zip(r, widths)) for r in table]
    lines.append(f"published NEAT: {PUBLISHED_EVALUATIONS} evaluations on average")
    return "\n".join(lines)


def markdown(figures):
    lines = ["| " + " | ".join(HEADER) + " |", "|" + "---|" * len(HEADER)]
    lines += ["| " + " | ".join(r) + " |" for r in rows(figures)]
    lines.append(f"| published NEAT |  |  | {PUBLISHED_EVALUATIONS} (mean) |  |  |  |  |")
    return "\n".join(lines)


NOTES = [
    "Goal: at least 20 times faster per generation than neat-python, fitness included (the "
    "`ms per generation / ours` column). Times are medians over the seeds, both sides interleaved "
    "seed by seed, so that a loaded machine slows both alike.",
    "The same fitness on each side, written the way its users would: ours compiles each genome to a "
    "`FeedForward` and activates the four cases as one array; neat-python builds its `FeedForwardNetwork` "
    "and activates case by case.",
    "Seconds per generation: a run's wall time over the generations it evaluated (fitness included), "
    "median over all runs; runs that solve XOR early weigh like the others.",
    "Outside the fitness: the same wall time less the time each side's fitness took, timed inside it "
    "(for us the call of the Python function, the `NeatNetwork` it gets and the reading of its answer "
    "stay on the library's side).",
    "Evaluations and generations are medians over the solved runs; generation 0 is the first population.",
    "neat-python's weight and bias mutation rates are our 0.8 × 0.9 (perturb) and 0.8 × 0.1 (replace), "
    "its node biases stand for our bias input's connections, and its compatibility distance also counts "
    "node genes and divides by the larger genome's size: the two searches are close, not identical.",
]


def write_part(path, figures, started, load_before, load_after, machine, python):
    """Replaces this case's part of the results file (from its title to the next title), or appends it."""
    part = "\n".join([
        TITLE, "",
        "Written by `make bench` (bench/run_all.py, case neat; bench/neat_bench.py); the last run of the case "
        "replaces this part.", "",
        f"- date: {started:%Y-%m-%d %H:%M %Z}",
        f"- machine: {machine}",
        f"- load average (1, 5, 15 min): {load_before} before, {load_after} after",
        f"- Python {python}; " + "; ".join(versions()),
        f"- XOR, population {POPULATION}, until {TARGET} or {GENERATIONS} generations, "
        f"{figures['quorlane']['runs']} seeds per side", "",
        markdown(figures), "",
    ] + [f"- {n}" for n in NOTES]) + "\n"
    try:
        with open(path) as f:
            text_before = f.read()
    except OSError:
        text_before = ""
    at = text_before.find(TITLE)
    if at < 0:
        new = text_before.rstrip("\n") + "\n\n" + part if text_before.strip() else part
    else:
        end = text_before.find("\n# ", at + len(TITLE))
        rest = "" if end < 0 else text_before[end + 1:]
        new = text_before[:at] + part + ("\n" + rest if rest else "")
    with open(path, "w") as f:
        f.write(new)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeds", type=int, default=30)
    args = parser.parse_args(argv)
    print(text(measure(args.seeds)))


if __name__ == "__main__":
    main()
