// The single-objective engine and run driver, compiled once here for every genome
// kind a single-objective algorithm runs on; every algorithm reaches them through
// AnyAlgorithm.

#include "run/drive.hpp"

// These definitions answer the extern template declarations at the end of run/drive.hpp, which
// keep other includers from instantiating the engine themselves. A new genome kind needs its line
// in both lists and among the run_any_algorithm lines below, or the program does not link.
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<double>>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<std::int64_t>>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<std::vector<std::uint64_t>>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::BinaryGenome>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::AdaptiveRealGenome>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::neat::NeatNetwork>>;
template class quorlane::engine::Engine<quorlane::run::AnyAlgorithm<quorlane::gp::Tree>>;

namespace quorlane::run {

// Control is tested first, so a request with both hooks unavailable is told about `control` alone.
// nullopt means that the run may go on.
std::optional<std::string> unavailable_request(const Request& request, bool saves, bool controls) {
    if (request.given.control && !controls) return not_available("`control`");
    if (request.checkpointing.checkpoint && !saves) return not_available("`checkpoint`");
    return std::nullopt;
}

// The function's body sits in run/drive.hpp, which routes do not include, so their calls resolve
// to these instantiations. The algorithm is taken by value: the driver owns it and moves it into
// the engine.
template Finished run_any_algorithm(AnyAlgorithm<std::vector<double>>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<std::vector<std::int64_t>>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<std::vector<std::uint64_t>>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<BinaryGenome>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<AdaptiveRealGenome>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<neat::NeatNetwork>, const Request&, Hooks&);
template Finished run_any_algorithm(AnyAlgorithm<gp::Tree>, const Request&, Hooks&);

}  // namespace quorlane::run
