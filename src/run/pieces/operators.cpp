/*
 * Translates the configuration's crossover, mutate and select records into the flat settings
 * structs of the operator builders, then calls those builders. Each translation casts the
 * variant's index to the kind and copies the parameters that the chosen record carries, leaving
 * the others at the struct's defaults. Values are not checked during the copy; a builder's refusal
 * is turned into text on the way out.
 */
#include "run/pieces/operators.hpp"

#include <memory>
#include <type_traits>
#include <variant>

#include "overload.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::run {
namespace {

// Only the error side changes type: a structured refusal becomes a string, while the operator is
// moved through.
template <class T>
Built<T> built(op::Built<T> made) {
    if (!made) return std::unexpected(refusal_text(made.error()));
    return std::move(*made);
}

}  // namespace

// The records' kinds follow the operator kinds' declared order, so the variant's
// index is the kind.
op::CrossoverSettings crossover_settings(const config::Crossover& crossover) {
    op::CrossoverSettings out;
    // The cast checks nothing, so an alternative inserted in the middle of one list but not the
    // other would shift the later kinds and still compile.
    out.kind = static_cast<op::CrossoverKind>(crossover.index());
    // The generic lambda takes the records that have no parameters to copy. It also accepts a
    // newly added record without a compile error, so its parameters would be dropped until it gets
    // a lambda of its own.
    std::visit(Overload{
                   [&](const config::crossover::Point& c) { out.points = c.points; },
                   [&](const config::crossover::SimulatedBinary& c) { out.eta = c.eta; },
                   [&](const config::crossover::Blend& c) { out.alpha = c.alpha; },
                   [](const auto&) {},
               },
               static_cast<const config::Crossover::variant&>(crossover));
    return out;
}

op::MutateSettings mutate_settings(const config::Mutate& mutate) {
    op::MutateSettings out;
    out.kind = static_cast<op::MutationKind>(mutate.index());
    std::visit(Overload{
                   [&](const config::mutate::BitFlip& m) {
                       out.rate = m.rate;
                       out.count = m.count;
                   },
                   [&](const config::mutate::Uniform& m) {
                       out.rate = m.rate;
                       out.count = m.count;
                   },
                   [&](const config::mutate::Gaussian& m) {
                       out.rate = m.rate;
                       out.count = m.count;
                       out.sigma = m.sigma;
                   },
                   [&](const config::mutate::Polynomial& m) {
                       out.rate = m.rate;
                       out.count = m.count;
                       out.eta = m.eta;
                   },
                   [&](const config::mutate::Swap& m) { out.count = m.count; },
                   [&](const config::mutate::SelfAdaptive& m) {
                       out.learning_rate = m.learning_rate;
                       out.min_step = m.min_step;
                   },
                   [](const auto&) {},
               },
               static_cast<const config::Mutate::variant&>(mutate));
    return out;
}

op::SelectSettings select_settings(const config::Select& select) {
    op::SelectSettings out;
    out.kind = static_cast<op::SelectKind>(select.index());
    std::visit(Overload{
                   [&](const config::select::Tournament& s) { out.size = s.size; },
                   [&](const config::select::Rank& s) { out.pressure = s.pressure; },
                   [&](const config::select::Truncation& s) { out.fraction = s.fraction; },
                   [&](const config::select::LexicographicTournament& s) {
                       out.size = s.size;
                       out.bucket_ratio = s.bucket_ratio;
                   },
                   [&](const config::select::DoubleTournament& s) {
                       out.fitness_size = s.fitness_size;
                       out.parsimony = s.parsimony;
                       out.size_first = s.size_first;
                   },
                   [&](const config::select::Tarpeian& s) {
                       // This selection wraps another one, so its settings are built by recursion,
                       // one call per nesting level. They are held through a pointer because a
                       // struct cannot contain itself by value. `s.select` is dereferenced without
                       // a test and must be set.
                       out.select = std::make_shared<const op::SelectSettings>(select_settings(*s.select));
                       out.rate = s.rate;
                   },
                   [](const auto&) {},
               },
               static_cast<const config::Select::variant&>(select));
    return out;
}

// A refusal holds either a library error, which still needs its setting renamed, or a finished
// sentence, which is returned as it stands.
std::string refusal_text(const op::Refusal& refusal) {
    if (const Error* error = std::get_if<Error>(&refusal)) return error_message(*error);
    return std::get<std::string>(refusal);
}

Built<op::RealCrossover> real_crossover(const config::Crossover& crossover) {
    return built(op::RealCrossover::from_settings(crossover_settings(crossover)));
}

Built<op::RealMutation> real_mutation(const config::Mutate& mutate) {
    return built(op::RealMutation::create(mutate_settings(mutate)));
}

Built<op::AnySelect> any_select(const config::Select& select) {
    auto made = op::AnySelect::from_settings(select_settings(select));
    // The error here goes straight to error_message, not through refusal_text, so `built` is not
    // used.
    if (!made) return std::unexpected(error_message(made.error()));
    return std::move(*made);
}

}  // namespace quorlane::run
