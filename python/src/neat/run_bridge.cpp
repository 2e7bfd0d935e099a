// What a NEAT run needs of the fitness bridge: a genome as a NeatNetwork object, a
// generation as a tuple of them for `batch`, a snapshot's genomes, and the Python
// fitness source of networks, compiled here because it makes NeatNetwork objects.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "fitness/batch.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/python_source.hpp"
#include "lib/errors.hpp"
#include "neat/classes.hpp"
#include "snapshot/snapshot_data.hpp"

namespace quorlane::py {

namespace qn = quorlane::neat;

namespace {

Ref network_tuple(std::span<const qn::NeatNetwork* const> genomes) {
    Ref tuple = Ref::steal(check(PyTuple_New(static_cast<Py_ssize_t>(genomes.size()))));
    for (std::size_t i = 0; i < genomes.size(); ++i) {
        Ref item = neat::network_to_py(*genomes[i]);
        if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), item.release()) != 0) throw PythonError{};
    }
    return tuple;
}

// The population's networks, turned into NeatNetwork objects when Python asks.
class NetworkGenomes final : public snapshot::SnapshotGenomes {
public:
    explicit NetworkGenomes(std::vector<qn::NeatNetwork> networks) : networks_(std::move(networks)) {}

    Ref to_py() const override {
        std::vector<const qn::NeatNetwork*> pointers;
        pointers.reserve(networks_.size());
        for (const auto& n : networks_) pointers.push_back(&n);
        return network_tuple(pointers);
    }

private:
    std::vector<qn::NeatNetwork> networks_;
};

}  // namespace

namespace fitness {

Ref genome_value(const qn::NeatNetwork& genome) { return neat::network_to_py(genome); }

std::vector<FitnessOutcome> evaluate_batch(const PythonFitness& python, std::span<const qn::NeatNetwork* const> genomes) {
    return evaluate_tuple_batch(python, genomes.size(), [&] { return network_tuple(genomes); });
}

template class PythonSource<qn::NeatNetwork>;

}  // namespace fitness

namespace snapshot {

SnapshotData from_scored(std::span<const Individual<qn::NeatNetwork>> individuals) {
    auto [scores, violations] = scores_and_violations(individuals);
    std::vector<qn::NeatNetwork> networks;
    networks.reserve(individuals.size());
    for (const auto& individual : individuals) networks.push_back(individual.genome);
    return {std::nullopt, std::move(scores), std::move(violations),
            std::make_unique<NetworkGenomes>(std::move(networks))};
}

}  // namespace snapshot

}  // namespace quorlane::py
