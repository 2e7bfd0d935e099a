"""Pole balancing: NEAT on the double pole with velocities against neat-python, and the
control steps per second of `Task.run` against a plain Python simulation.

Case 1 evolves networks whose fitness is the steps balanced in one episode of up to
100,000 steps (solved at 100,000), with the same settings on both sides (population 150,
steep sigmoid outputs mapped to actions in [-1, 1], the same mutation rates, compatibility
threshold and stagnation). Ours runs each genome's `FeedForward` on the task inside the
library; neat-python's networks run on the same `Task` through a callable policy.
Reported per library over the seeds: the share of runs solved, the median evaluations to
solve (beside the published 3,600) and the median seconds per generation (goal: ours at
least 20x faster), and the same time divided by the control steps simulated, since a
generation's cost follows how long its networks balance.

Case 2 times control steps: `Task.run` of an `Mlp` policy that balances the cart-pole,
against the independent Python model of tests/python/control_oracle.py stepping the same
network (goal: shows the cost of a Python simulation).

The runs to the goal go in separate processes, --jobs at a time; the timing runs follow
one at a time, the two sides alternating seed by seed.

    python bench/pole_balancing_bench.py [--seeds 30] [--generations 200] [--cases 1,2] [--jobs 3]
                                         [--parts quality,timing]
"""

import argparse
import concurrent.futures
import json
import math
import multiprocessing
import pathlib
import statistics
import sys
import time

import numpy as np

import quorlane
from neat_peer import config_file, neat_python_available

DOUBLE = '{"type": "double_pole", "velocities": true}'
SUCCESS = 100_000
PUBLISHED_EVALUATIONS = 3600

NEAT_PYTHON_CONFIG = """
[NEAT]
fitness_criterion     = max
fitness_threshold     = 100000
pop_size              = 150
reset_on_extinction   = True
no_fitness_termination = False

[DefaultGenome]
activation_default      = sigmoid
activation_mutate_rate  = 0.0
activation_options      = sigmoid
aggregation_default     = sum
aggregation_mutate_rate = 0.0
aggregation_options     = sum
bias_init_mean          = 0.0
bias_init_stdev         = 1.0
bias_max_value          = 30.0
bias_min_value          = -30.0
bias_mutate_power       = 1.0
bias_mutate_rate        = 0.8
bias_replace_rate       = 0.1
compatibility_disjoint_coefficient = 1.0
compatibility_weight_coefficient   = 0.4
conn_add_prob           = 0.05
conn_delete_prob        = 0.0
enabled_default         = True
enabled_mutate_rate     = 0.0
feed_forward            = True
initial_connection      = full_direct
node_add_prob           = 0.03
node_delete_prob        = 0.0
num_hidden              = 0
num_inputs              = 6
num_outputs             = 1
response_init_mean      = 1.0
response_init_stdev     = 0.0
response_max_value      = 1.0
response_min_value      = 1.0
response_mutate_power   = 0.0
response_mutate_rate    = 0.0
response_replace_rate   = 0.0
weight_init_mean        = 0.0
weight_init_stdev       = 1.0
weight_max_value        = 30
weight_min_value        = -30
weight_mutate_power     = 1.0
weight_mutate_rate      = 0.8
weight_replace_rate     = 0.1

[DefaultSpeciesSet]
compatibility_threshold = 3.0

[DefaultStagnation]
species_fitness_func = max
max_stagnation       = 15
species_elitism      = 1

[DefaultReproduction]
elitism            = 1
survival_threshold = 0.2
"""


def ours(seed, generations, steps=SUCCESS):
    """Solved, evaluations, seconds per generation; with fewer `steps` than SUCCESS the run
    only stops after `generations`."""
    task = quorlane.Task(DOUBLE)

    simulated = [0]

    def fitness(network):
        balanced = task.run(network.feed_forward().policy(scale=2.0, offset=-1.0), steps)
        simulated[0] += balanced + (balanced < steps)
        return float(balanced)

    config = {"genome": {"type": "network", "inputs": 6, "outputs": 1},
              "algorithm": {"type": "neat", "seed": seed, "population_size": 150},
              "objectives": ["maximize"], "stop": {"generations": generations}}
    if steps == SUCCESS:
        config["stop"]["target"] = float(SUCCESS)
    result = quorlane.run(json.dumps(config), fitness)
    solved = result["best_fitness"] >= SUCCESS
    return solved, result["evaluations"], result["seconds"] / max(result["generations"], 1), \
        result["seconds"] / max(simulated[0], 1)


def neat_python(seed, generations, config_path, steps=SUCCESS):
    import random

    import neat

    random.seed(seed)
    task = quorlane.Task(DOUBLE)
    config = neat.Config(neat.DefaultGenome, neat.DefaultReproduction, neat.DefaultSpeciesSet,
                         neat.DefaultStagnation, config_path)
    evaluations, simulated = [0], [0]

    def evaluate(genomes, config):
        for _, genome in genomes:
            net = neat.nn.FeedForwardNetwork.create(genome, config)

            def policy(observation, action, net=net):
                action[0] = 2.0 * net.activate(observation.tolist())[0] - 1.0

            balanced = task.run(policy, steps)
            simulated[0] += balanced + (balanced < steps)
            genome.fitness = float(balanced)
            evaluations[0] += 1

    population = neat.Population(config)
    start = time.perf_counter()
    winner = population.run(evaluate, generations)
    seconds = time.perf_counter() - start
    # The threshold (100,000) ends a run only when an episode reaches it.
    done = population.generation + 1 if winner.fitness >= SUCCESS else generations
    return winner.fitness >= SUCCESS, evaluations[0], seconds / max(done, 1), seconds / max(simulated[0], 1)


def summary(name, rows, timing):
    """Prints what was measured; gives the median seconds per generation and per control
    step, or None without timing runs."""
    line = f"  {name:12s}"
    if rows is not None:
        solved = [r for r in rows if r[0]]
        evals = statistics.median(r[1] for r in solved) if solved else float("nan")
        line += f" solved {len(solved):2d}/{len(rows)}  median evaluations to solve {evals:8.0f} " \
                f"(published {PUBLISHED_EVALUATIONS})"
    result = None
    if timing:
        result = statistics.median(r[2] for r in timing), statistics.median(r[3] for r in timing)
        line += f"  median {result[0] * 1e3:9.3f} ms per generation, {result[1] * 1e6:8.3f} us per control step"
    print(line)
    return result


# Generation times are taken from runs of episodes capped at 1,000 steps, so that both
# sides time the same kind of generation: a generation with a nearly solving network costs
# whatever its 100,000 steps cost, which the solving runs reach at different points.
TIMING_STEPS, TIMING_GENERATIONS = 1000, 20


def case_neat(seeds, generations, jobs, parts):
    print(f"1. NEAT on the double pole with velocities, {seeds} seeds, at most {generations} generations "
          f"(time per generation: {TIMING_GENERATIONS} generations, episodes of at most {TIMING_STEPS} steps)")
    peer = neat_python_available()
    if not peer:
        print("  neat-python is not installed (bench/requirements.txt)")
    mine = theirs = mine_timing = theirs_timing = None
    with config_file(NEAT_PYTHON_CONFIG) as path:
        if "quality" in parts:
            # Each seed's run in a process of its own, `jobs` at a time: the success rate
            # and the evaluations do not depend on the time a run takes.
            context = multiprocessing.get_context("spawn")
            with concurrent.futures.ProcessPoolExecutor(jobs, mp_context=context) as pool:
                mine_runs = [pool.submit(ours, seed + 1, generations) for seed in range(seeds)]
                theirs_runs = [pool.submit(neat_python, seed + 1, generations, path) for seed in range(seeds)] \
                    if peer else []
                mine = [run.result() for run in mine_runs]
                theirs = [run.result() for run in theirs_runs] if peer else None
        if "timing" in parts:
            # One run at a time, the two sides alternating seed by seed, so that a change
            # in the machine's load reaches both alike.
            mine_timing, theirs_timing = [], []
            for seed in range(seeds):
                mine_timing.append(ours(seed + 1, TIMING_GENERATIONS, TIMING_STEPS))
                if peer:
                    theirs_timing.append(neat_python(seed + 1, TIMING_GENERATIONS, path, TIMING_STEPS))
    ours_time = summary("quorlane", mine, mine_timing)
    if peer:
        theirs_time = summary("neat-python", theirs, theirs_timing)
        if ours_time and theirs_time:
            print(f"  neat-python / ours: time per generation {theirs_time[0] / ours_time[0]:.1f} (goal: at least "
                  f"20), per control step {theirs_time[1] / ours_time[1]:.1f}")


def case_steps():
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
    from control_oracle import cart_pole

    weights = np.array([1.607515159883378, 1.3846278178643483, 1.7230478580996156, 4.454772161826351,
                        -0.10503876458614732])
    net = quorlane.Network(json.dumps({"type": "mlp", "layers": [4, 1], "activation": "tanh",
                                        "output_activation": "tanh", "bias": True}))
    policy = net.policy(weights)
    task = quorlane.Task('{"type": "cart_pole"}')
    # The best of several shorter timings: on a shared machine a long one is always
    # interrupted by other work.
    steps, repetitions = 20_000, 25
    best = math.inf
    for _ in range(repetitions):
        start = time.perf_counter()
        assert task.run(policy, steps) == steps
        best = min(best, time.perf_counter() - start)
    ours_rate = steps / best

    python_steps = 300
    best = math.inf
    for _ in range(repetitions):
        model, y = cart_pole()
        start = time.perf_counter()
        for _ in range(python_steps):
            o = model.observe(y)
            total = 0.0
            for i in range(4):
                total = total + o[i] * weights[i]
            y = model.step(y, math.tanh(total + weights[4]))
        best = min(best, time.perf_counter() - start)
    python_rate = python_steps / best
    print("2. Control steps per second on the cart-pole with an Mlp [4, 1] policy")
    print(f"  Task.run {ours_rate:12.0f}  Python model {python_rate:10.0f}  ratio {ours_rate / python_rate:.0f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seeds", type=int, default=30)
    parser.add_argument("--generations", type=int, default=200)
    parser.add_argument("--cases", default="1,2")
    parser.add_argument("--jobs", type=int, default=3, help="processes running the seeds' runs of case 1 at once")
    parser.add_argument("--parts", default="quality,timing",
                        help="case 1: the runs to the goal (quality), the timing runs (timing), or both")
    args = parser.parse_args()
    cases = set(args.cases.split(","))
    if "1" in cases:
        case_neat(args.seeds, args.generations, args.jobs, set(args.parts.split(",")))
    if "2" in cases:
        case_steps()


if __name__ == "__main__":
    main()
