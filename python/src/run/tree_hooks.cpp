// What a run over trees needs of the fitness bridge: a genome as a Tree object of the
// run's primitive set, a generation as a tuple of them for `batch` (one objective or
// two), a snapshot's genomes, the Python fitness sources of trees and the run's hooks
// of trees, compiled beside the other hooks; it makes Tree objects, so it uses trees/,
// which never uses run/.

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "control/call.hpp"
#include "fitness/batch.hpp"
#include "fitness/front_source.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/observer.hpp"
#include "fitness/python_source.hpp"
#include "internal_failure.hpp"
#include "lib/errors.hpp"
#include "run/python_hooks.hpp"
#include "snapshot/snapshot_data.hpp"
#include "trees/trees.hpp"

namespace quorlane::py {

namespace {

// Makes a Python object, so the interpreter lock must be held. A TreeValue needs both the tree and
// the set, so an empty `set` raises RuntimeError here rather than being dereferenced.
Ref tree_object(const gp::Tree& tree, const std::optional<trees::Set>& set) {
    if (!set) raise(PyExc_RuntimeError, "a tree without its primitive set");
    return trees::TreeType::wrap(trees::TreeValue{tree, *set});
}

// Keeps the order of `genomes`: item i is the Tree of genomes[i], and an empty span gives an empty
// tuple. If a tree fails part way, the exception unwinds through `tuple`, which releases the items
// already placed.
Ref tree_tuple(std::span<const gp::Tree* const> genomes, const std::optional<trees::Set>& set) {
    Ref tuple = Ref::steal(check(PyTuple_New(static_cast<Py_ssize_t>(genomes.size()))));
    for (std::size_t i = 0; i < genomes.size(); ++i) {
        Ref item = tree_object(*genomes[i], set);
        // PyTuple_SetItem takes over the item's reference even when it fails, hence release() and
        // no cleanup of the item on the error path.
        if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), item.release()) != 0) throw PythonError{};
    }
    return tuple;
}

// The population's trees, turned into Tree objects when Python asks.
class TreeGenomes final : public snapshot::SnapshotGenomes {
public:
    TreeGenomes(std::vector<gp::Tree> trees, std::optional<trees::Set> set)
        : trees_(std::move(trees)), set_(std::move(set)) {}

    Ref to_py() const override {
        std::vector<const gp::Tree*> pointers;
        pointers.reserve(trees_.size());
        // The pointers borrow from trees_, which this holder owns and to_py does not change, so
        // they stay valid until the tuple is built.
        for (const auto& t : trees_) pointers.push_back(&t);
        return tree_tuple(pointers, set_);
    }

private:
    // Copies of the genomes, so the snapshot can be shown after the population it was taken from
    // has moved on.
    std::vector<gp::Tree> trees_;
    std::optional<trees::Set> set_;
};

template <class Individual>
std::unique_ptr<snapshot::SnapshotGenomes> tree_genomes(std::span<const Individual> individuals,
                                                        const std::optional<trees::Set>& set) {
    // Checked while the snapshot is being built, which needs no Python object; tree_object checks
    // again when the trees are shown.
    QUORLANE_ENSURE(set.has_value(), "a run of trees has their primitive set");
    std::vector<gp::Tree> trees;
    trees.reserve(individuals.size());
    for (const auto& individual : individuals) trees.push_back(individual.genome);
    return std::make_unique<TreeGenomes>(std::move(trees), set);
}

}  // namespace

namespace fitness {

Ref genome_value(const PythonFitness& python, const gp::Tree& genome) {
    return tree_object(genome, python.primitive_set);
}

std::vector<FitnessOutcome> evaluate_batch(const PythonFitness& python, std::span<const gp::Tree* const> genomes) {
    // The lambda captures by reference, so it is good for the duration of this call; it hands
    // evaluate_tuple_batch one Tree per genome, in genome order.
    return evaluate_tuple_batch(python, genomes.size(), [&] { return tree_tuple(genomes, python.primitive_set); });
}

std::vector<MultiFitnessOutcome<2>> evaluate_tree_objectives_batch(const PythonFitness& python,
                                                                   std::span<const gp::Tree* const> genomes) {
    using Outcome = MultiFitnessOutcome<2>;
    // Declared before any Ref of this function, so that the tuple, the arguments and the returned
    // object are all released while the lock is still held.
    WithLock lock;
    std::optional<std::vector<Outcome>> outcomes;
    try {
        Ref tuple = tree_tuple(genomes, python.primitive_set);
        // The callable receives one positional argument, the whole tuple of trees, not a tree per
        // argument.
        Ref args = Ref::steal(check(PyTuple_Pack(1, tuple.get())));
        Ref returned = Ref::steal(check(call_object(python.fitness.get(), args.get())));
        // Drops the argument tuple before parsing; `tuple` still holds the trees until the try
        // block ends.
        args = Ref();
        outcomes = parse_batch_objectives<2>(returned.get(), genomes.size());
    } catch (const PythonError&) {
        // A Python failure does not leave this function as an exception: it is recorded on
        // `python`, and `outcomes` stays empty.
        python.record_pending();
    }
    // One failure anywhere in the batch, in building the trees, in the call or in parsing, makes
    // the whole generation invalid. With 50 genomes the caller still gets 50 outcomes, so its
    // indices keep matching.
    if (!outcomes) return std::vector<Outcome>(genomes.size(), Outcome::invalid());
    return std::move(*outcomes);
}

// Explicit instantiations: the members of both sources for trees are compiled in this translation
// unit.
template class PythonSource<gp::Tree>;
template class FrontPythonSource<gp::Tree, 2>;

}  // namespace fitness

namespace snapshot {

SnapshotData from_scored(std::span<const Individual<gp::Tree>> individuals, const std::optional<TreeSet>& set) {
    auto [scores, violations] = scores_and_violations(individuals);
    // The absent objective count marks `values` as plain scores, which the Snapshot class then
    // shows as a 1-D array.
    return {std::nullopt, std::move(scores), std::move(violations), tree_genomes(individuals, set)};
}

SnapshotData from_individuals(std::span<const Individual<gp::Tree, MultiFitness<2>>> individuals, bool with_genomes,
                              const std::optional<TreeSet>& set) {
    auto [rows, violations] = front_rows(individuals);
    std::unique_ptr<SnapshotGenomes> genomes;
    // For a front the pointer stays null, and the Snapshot's genomes() then returns None.
    if (with_genomes) genomes = tree_genomes(individuals, set);
    return {2, std::move(rows), std::move(violations), std::move(genomes)};
}

}  // namespace snapshot

namespace run {

namespace core_run = quorlane::run;

// The unnamed Kind parameter carries no data; it selects the overload for trees.
core_run::SourcePtr<gp::Tree> PythonHooks::fitness(core_run::Kind<gp::Tree>) {
    return std::make_unique<fitness::PythonSource<gp::Tree>>(*python_);
}

core_run::FrontSourcePtr<gp::Tree, 2> PythonHooks::front_fitness(core_run::Kind<gp::Tree>, core_run::Objectives<2>) {
    return std::make_unique<fitness::FrontPythonSource<gp::Tree, 2>>(*python_);
}

void PythonHooks::observe(const core_run::View<gp::Tree>& view) { fitness::observe_generation(*python_, view); }

void PythonHooks::observe_front(const core_run::FrontView<gp::Tree, 2>& view) {
    fitness::observe_front_generation<gp::Tree, 2>(*python_, view);
}

Status PythonHooks::control(const core_run::ControlView<gp::Tree>& view) {
    return ::quorlane::py::control::control_generation(*python_, control_, running_.get(), view);
}

}  // namespace run

}  // namespace quorlane::py
