/*
 * Scores trees with a built-in problem and presents the scores to the engine as fitness sources.
 * TreeProblem::evaluate computes the values; the two sources, for one and two objectives, test the
 * abort flag first and then wrap those values. Both keep a plain pointer to the problem, which
 * must outlive them, but share ownership of the flag.
 */
#include "run/tree_problem.hpp"

#include "run/tree_source.hpp"

#include <utility>

namespace quorlane::run {

// An error of 3 on a tree of 7 nodes gives {3.0}, or {3.0, 7.0} with size. The error comes first,
// and both sources rely on that order.
std::optional<std::vector<double>> TreeProblem::evaluate(const gp::Tree& tree) const {
    double error = 0.0;
    if (const auto* boolean = std::get_if<gp::BooleanProblem>(&evaluator)) {
        error = static_cast<double>(boolean->errors(tree));
    } else {
        const auto value = std::get<gp::Regression>(evaluator).error_of(tree);
        // Without an error the size is not reported either: the whole tree counts as invalid.
        if (!value) return std::nullopt;
        error = *value;
    }
    std::vector<double> out{error};
    if (with_size) out.push_back(static_cast<double>(tree.size()));
    return out;
}

namespace {

// A null flag means that no abort can be seen. The relaxed load orders no other memory, so the
// flag must not be used to publish data.
bool tree_run_aborted(const TreeAbort& abort) { return abort && abort->load(std::memory_order_relaxed); }

class TreeProblemSource final : public engine::RunFitness<gp::Tree> {
public:
    TreeProblemSource(const TreeProblem& problem, TreeAbort abort) : problem_(&problem), abort_(std::move(abort)) {}

    FitnessOutcome evaluate(const gp::Tree& tree) const override {
        // An abort makes the outcome itself invalid, whereas a tree without a score gives a ready
        // outcome that holds an invalid fitness.
        if (tree_run_aborted(abort_)) return FitnessOutcome::invalid();
        const auto values = problem_->evaluate(tree);
        if (!values) return FitnessOutcome::ready(Fitness::invalid());
        auto fitness = Fitness::create((*values)[0], 0.0);
        return FitnessOutcome::ready(fitness ? *fitness : Fitness::invalid());
    }

private:
    const TreeProblem* problem_;
    TreeAbort abort_;
};

class TreeProblemFrontSource final : public engine::RunFitness<gp::Tree, MultiFitnessOutcome> {
public:
    TreeProblemFrontSource(const TreeProblem& problem, TreeAbort abort)
        : problem_(&problem), abort_(std::move(abort)) {}

    MultiFitnessOutcome evaluate(const gp::Tree& tree) const override {
        if (tree_run_aborted(abort_)) return MultiFitnessOutcome::invalid(2);
        const auto values = problem_->evaluate(tree);
        // A problem without size yields a single value, so the length is tested before index 1 is
        // read.
        if (!values || values->size() != 2) return MultiFitnessOutcome::ready(MultiFitness::invalid(2));
        return MultiFitnessOutcome::ready(MultiFitness::new_or_invalid({(*values)[0], (*values)[1]}, 0.0));
    }

private:
    const TreeProblem* problem_;
    TreeAbort abort_;
};

}  // namespace

std::unique_ptr<engine::RunFitness<gp::Tree>> tree_problem_source(const TreeProblem& problem, TreeAbort abort) {
    return std::make_unique<TreeProblemSource>(problem, std::move(abort));
}

std::unique_ptr<engine::RunFitness<gp::Tree, MultiFitnessOutcome>> tree_problem_front_source(
    const TreeProblem& problem, TreeAbort abort) {
    return std::make_unique<TreeProblemFrontSource>(problem, std::move(abort));
}

}  // namespace quorlane::run
