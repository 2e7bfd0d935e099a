"""Optimisations with the quorlane module: differential evolution on a built-in
problem and CMA-ES on a fitness function written in Python, each reporting its progress
every few generations, then NSGA-II on the built-in ZDT1 problem, reporting the size and
hypervolume of its front, and NSGA-III on three-objective DTLZ2, reporting the size of its
front and its IGD to the optimal front; a genetic algorithm stopped, saved and resumed
to the end an unbroken run reaches; a particle swarm under control; NEAT evolving a
network that solves XOR; genetic programming evolving an expression for Koza-1; last, NEAT
balancing the double pole."""

import json
import os
import tempfile

import numpy as np

import quorlane


def progress(every):
    """An on_generation observer that prints one line every `every` generations."""

    def observe(generation, evaluations, seconds, best, genome, snapshot):
        if generation % every == 0:
            scores = snapshot.values()
            print(f"  generation {generation:4d}  evaluations {evaluations:6d}  best {best:12.6g}"
                  f"  population median {np.nanmedian(scores):12.6g}  {seconds:6.3f} s")
        return True

    return observe


def show(result):
    genome = np.array2string(result["best_genome"], precision=4, max_line_width=100)
    print(f"  stopped by {result['stop_reason']} after {result['generations']} generations and "
          f"{result['evaluations']} evaluations in {result['seconds']:.3f} s")
    print(f"  best fitness {result['best_fitness']:.6g} at {genome}\n")


print(f"quorlane {quorlane.__version__}\n")

print("Differential evolution on the built-in 10-D Rastrigin function:")
config = {
    "genome": {"type": "real", "bounds": [[-5.12, 5.12]] * 10},
    "algorithm": {"type": "de", "population_size": 60, "seed": 7},
    "objectives": ["minimize"],
    "stop": {"generations": 2000, "target": 1e-8},
}
show(quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "rastrigin", "dimensions": 10}),
                   on_generation=progress(100)))


def rosenbrock(x):
    return float(np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2))


print("CMA-ES on a 6-D Rosenbrock function written in Python:")
config = {
    "genome": {"type": "real", "bounds": [[-2.0, 2.0]] * 6},
    "algorithm": {"type": "cmaes", "seed": 7},
    "objectives": ["minimize"],
    "stop": {"evaluations": 20000, "target": 1e-10},
}
show(quorlane.run(json.dumps(config), rosenbrock, on_generation=progress(40)))


def rosenbrock_gradient(x):
    g = np.zeros_like(x)
    g[:-1] = -400.0 * x[:-1] * (x[1:] - x[:-1] ** 2) - 2.0 * (1.0 - x[:-1])
    g[1:] += 200.0 * (x[1:] - x[:-1] ** 2)
    return g


print("L-BFGS-B on the same function with its gradient, from (-1.2, 1, -1.2, 1, -1.2, 1):")
config = {
    "genome": {"type": "real", "bounds": [[-2.0, 2.0]] * 6},
    "algorithm": {"type": "lbfgsb", "initial_genome": [-1.2, 1.0] * 3},
    "objectives": ["minimize"],
    "stop": {"generations": 1000},
}
show(quorlane.run(json.dumps(config), rosenbrock, gradient=rosenbrock_gradient, on_generation=progress(10)))


print("Bayesian optimisation of the built-in Branin function, 30 evaluations (minimum 0.397887):")
config = {
    "genome": {"type": "real", "bounds": [[-5.0, 10.0], [0.0, 15.0]]},
    "algorithm": {"type": "bo", "seed": 7},
    "objectives": ["minimize"],
    "stop": {"evaluations": 30},
}
show(quorlane.run(json.dumps(config), None, problem='{"type": "branin"}', on_generation=progress(1)))

print("NSGA-II on the built-in ZDT1 problem (30 variables, two objectives):")
config = {
    "genome": {"type": "real", "bounds": [[0.0, 1.0]] * 30},
    "algorithm": {"type": "nsga2", "population_size": 100, "seed": 7,
                  "variation": {"crossover": {"type": "simulated_binary", "eta": 15.0},
                                "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1.0 / 30}}},
    "objectives": ["minimize", "minimize"],
    "stop": {"generations": 250},
}
result = quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "zdt1", "variables": 30}),
                       parallel=True)
front = result["front_objectives"]
volume = quorlane.indicator("hypervolume", front, np.array([[1.1, 1.1]]), ["minimize", "minimize"])
print(f"  stopped by {result['stop_reason']} after {result['generations']} generations and "
      f"{result['evaluations']} evaluations in {result['seconds']:.3f} s")
print(f"  {len(front)} points on the front, hypervolume {volume:.4f} at (1.1, 1.1) "
      f"(the optimal front's is 0.8767)")

print("NSGA-III on the built-in DTLZ2 problem (12 variables, three objectives, 91 directions):")
dtlz2 = json.dumps({"type": "dtlz2", "objectives": 3, "variables": 12})
config = {
    "genome": {"type": "real", "bounds": [[0.0, 1.0]] * 12},
    "algorithm": {"type": "nsga3", "reference_directions": quorlane.das_dennis(3, 12).tolist(),
                  "population_size": 92, "seed": 7,
                  "variation": {"crossover": {"type": "simulated_binary", "eta": 30.0},
                                "mutate": {"type": "polynomial", "eta": 20.0, "rate": 1.0 / 12}}},
    "objectives": ["minimize"] * 3,
    "stop": {"generations": 250},
}
result = quorlane.run(json.dumps(config), None, problem=dtlz2, parallel=True)
front = result["front_objectives"]
distance = quorlane.indicator("igd", front, quorlane.optimal_front(dtlz2, 91), ["minimize"] * 3)
print(f"  stopped by {result['stop_reason']} after {result['generations']} generations and "
      f"{result['evaluations']} evaluations in {result['seconds']:.3f} s")
print(f"  {len(front)} points on the front, IGD {distance:.5f} to the 91 optimal points of its directions")

print("A genetic algorithm stopped after 40 generations, its checkpoint resumed to 80:")
config = {
    "genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 8},
    "algorithm": {"type": "ga", "population_size": 40, "seed": 3, "select": {"type": "tournament", "size": 2},
                  "crossover": {"type": "simulated_binary", "eta": 15.0},
                  "mutate": {"type": "polynomial", "eta": 20.0, "rate": 0.125}},
    "objectives": ["minimize"],
    "stop": {"generations": 80},
}
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "ga.ckpt")
    unbroken = quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "rastrigin", "dimensions": 8}))
    stopped = quorlane.run(json.dumps({**config, "stop": {"generations": 40}}), None,
                            problem=json.dumps({"type": "rastrigin", "dimensions": 8}),
                            checkpoint=path, checkpoint_every=10)
    print(f"  stopped after {stopped['generations']} generations, best {stopped['best_fitness']:.6g}, "
          f"checkpoint of {os.path.getsize(path)} bytes")
    resumed = quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "rastrigin", "dimensions": 8}),
                            resume=path)
    same = resumed["best_fitness"] == unbroken["best_fitness"] and \
        resumed["evaluations"] == unbroken["evaluations"] and \
        np.array_equal(resumed["best_genome"], unbroken["best_genome"])
    print(f"  resumed to {resumed['generations']} generations, best {resumed['best_fitness']:.6g}: "
          f"{'the same end as' if same else 'NOT the same end as'} an unbroken run")

print("Particle swarm whose control lowers the inertia every 10 generations:")
config = {
    "genome": {"type": "real", "bounds": [[-5.0, 5.0]] * 10},
    "algorithm": {"type": "pso", "population_size": 40, "seed": 9},
    "objectives": ["minimize"],
    "stop": {"generations": 60},
}
inertias = []


def cool_down(running, generation, evaluations, seconds, best, genome, snapshot):
    if generation > 0 and generation % 10 == 0:
        running.set("inertia", json.dumps(0.8 * float(running.get("inertia"))))
        inertias.append(f"{generation}: {float(running.get('inertia')):.4f}")


result = quorlane.run(json.dumps(config), None, problem=json.dumps({"type": "rastrigin", "dimensions": 10}),
                       control=cool_down)
print(f"  inertia by generation {', '.join(inertias)}")
print(f"  best {result['best_fitness']:.6g} after {result['generations']} generations")

print("NEAT evolving a network for XOR (population 150):")
xor_inputs = np.array([[0.0, 0.0], [0.0, 1.0], [1.0, 0.0], [1.0, 1.0]])
xor_targets = np.array([0.0, 1.0, 1.0, 0.0])


def xor_fitness(network):
    outputs = network.feed_forward().activate(xor_inputs)[:, 0]
    return 4.0 - float(((outputs - xor_targets) ** 2).sum())


config = {
    "genome": {"type": "network", "inputs": 2, "outputs": 1},
    "algorithm": {"type": "neat", "seed": 3},
    "objectives": ["maximize"],
    "stop": {"generations": 300, "target": 3.9},
}
result = quorlane.run(json.dumps(config), xor_fitness)
best = result["best_genome"]
answers = best.feed_forward().activate(xor_inputs)[:, 0]
solved = list(np.round(answers)) == list(xor_targets)
print(f"  {best} after {result['generations']} generations and {result['evaluations']} evaluations")
print(f"  outputs {np.array2string(answers, precision=3)}: XOR {'solved' if solved else 'NOT solved'}")

print("Genetic programming on Koza-1 (x^4 + x^3 + x^2 + x, population 500, 50 generations):")
koza = quorlane.RegressionProblem("Koza-1")
config = {
    "genome": {"type": "gp", "primitives": json.loads(koza.primitives()._json()), "max_depth": 17,
               "max_size": 512, "init": {"type": "ramped_half_and_half", "depths": [2, 6]}},
    "algorithm": {"type": "ga", "population_size": 500, "seed": 1, "select": {"type": "tournament", "size": 7},
                  "crossover": {"type": "subtree"}, "mutate": {"type": "subtree"}, "mutation_rate": 0.1},
    "objectives": ["minimize"],
    "stop": {"generations": 50, "target": 1e-9},
}
result = quorlane.run(json.dumps(config), koza, parallel=True)
print(f"  training rmse {result['best_fitness']:.3g} after {result['generations']} generations "
      f"and {result['evaluations']} evaluations in {result['seconds']:.3f} s")
print(f"  best tree {koza.regression().display(result['best_genome'])}")

print("NEAT balancing two poles on a cart (velocities observed, 100,000 steps to solve):")
double_pole = quorlane.Task('{"type": "double_pole", "velocities": true}')


def pole_policy(network):
    # The outputs lie in [0, 1]; the task takes actions in [-1, 1].
    return network.feed_forward().policy(scale=2.0, offset=-1.0)


def steps_balanced(network):
    return float(double_pole.run(pole_policy(network), quorlane.SUCCESS_STEPS))


config = {
    "genome": {"type": "network", "inputs": 6, "outputs": 1},
    "algorithm": {"type": "neat", "seed": 2},
    "objectives": ["maximize"],
    "stop": {"generations": 100, "target": float(quorlane.SUCCESS_STEPS)},
}
result = quorlane.run(json.dumps(config), steps_balanced)
winner = pole_policy(result["best_genome"])
print(f"  {result['best_genome']} after {result['generations']} generations and {result['evaluations']} "
      f"evaluations in {result['seconds']:.2f} s")
print(f"  balanced {double_pole.run(winner, quorlane.SUCCESS_STEPS)} steps: "
      f"{'solved' if double_pole.solved(winner) else 'NOT solved'}; generalization "
      f"{double_pole.generalization(winner)} of 625 starts")
