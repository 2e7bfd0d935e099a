// Speed of GP tree evaluation on one core: node-evaluations per second (nodes x points /
// time) of evaluate_columns on random grow trees over the Koza set (add, sub, mul, pdiv,
// sin, cos, exp, plog, x) at 20, 1,000 and 100,000 points, as a ratio to a point-by-point
// recursive evaluator of the same trees measured in the same run; and cases per second of
// the 11-multiplexer and even-10 parity on full trees, as a ratio to evaluating one case per pass.
// Goal: at least 1e8 node-evaluations per second at 1,000 points.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gp/boolean.hpp"
#include "gp/evaluate.hpp"
#include "gp/regression.hpp"
#include "math/portable.hpp"
#include "rng/stream_rng.hpp"

namespace {

using namespace quorlane;
using namespace quorlane::gp;

// Runs f once and returns its wall time in seconds, ignoring whatever f returns. The steady clock
// cannot jump when the system time is adjusted.
template <class F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Timed loops store their sums here. A volatile write must be carried out, so the compiler cannot
// drop the evaluations that lead to it.
volatile double sink;
volatile std::uint64_t word_sink;

// Evaluates the subtree that starts at pos in a prefix-ordered node list. The recursion shares pos
// by reference and leaves it one past the subtree: for Add, x, x it reads the operator at 0, the
// operands at 1 and 2, and returns with pos at 3. The caller sets pos to 0 for each evaluation.
double at_point(const PrimitiveSet<Math>& set, const std::vector<Node>& nodes, std::size_t& pos, double x) {
    const Node& node = nodes[pos++];
    if (const auto* c = std::get_if<ConstantNode>(&node)) return c->value;
    const Math op = set.operation(std::get<PrimitiveNode>(node).index);
    switch (op.code) {
    case MathCode::Variable: return x;
    // The first operand goes into a named local because C++ does not fix the order in which the
    // two sides of + are evaluated, and both calls move pos. The same holds for Sub and Mul.
    case MathCode::Add: { const double a = at_point(set, nodes, pos, x); return a + at_point(set, nodes, pos, x); }
    case MathCode::Sub: { const double a = at_point(set, nodes, pos, x); return a - at_point(set, nodes, pos, x); }
    case MathCode::Mul: { const double a = at_point(set, nodes, pos, x); return a * at_point(set, nodes, pos, x); }
    case MathCode::ProtectedDiv: {
        const double a = at_point(set, nodes, pos, x);
        const double b = at_point(set, nodes, pos, x);
        // Both operands are read before the test, so pos passes over the whole subtree even when
        // the divisor is zero.
        return b == 0.0 ? 1.0 : a / b;
    }
    case MathCode::Sin: return math::sin(at_point(set, nodes, pos, x));
    case MathCode::Cos: return math::cos(at_point(set, nodes, pos, x));
    case MathCode::Exp: return math::exp(at_point(set, nodes, pos, x));
    case MathCode::ProtectedLog: {
        const double a = at_point(set, nodes, pos, x);
        return a == 0.0 ? 0.0 : math::log(a < 0 ? -a : a);
    }
    default: return 0;
    }
}

// Prints one table row for a point count. The nodes argument is the total over all trees, so nodes
// * points is the work of one pass.
void columns(const PrimitiveSet<Math>& set, const std::vector<Tree>& trees, std::size_t nodes, std::size_t points) {
    auto rng = StreamRng::seed_from_u64(points);
    std::vector<double> x(points);
    for (double& v : x) v = rng.next_f64() * 2 - 1;
    const Sample sample = *Sample::create({x}, std::vector<double>(points, 0.0));
    // Keeps the work per timing near 20 million node-evaluations: with 2,000 nodes in all, 20
    // points give 500 rounds and 1,000 points give 10, while 100,000 points give 0, raised to 1.
    const std::size_t rounds = std::max<std::size_t>(1, 20'000'000 / (nodes * points));
    // Taken outside the timed lambda, so that obtaining the scratch space is not measured.
    evaluate::ScratchLease lease(points);
    double best = 1e300;
    for (int rep = 0; rep < 3; ++rep)
        best = std::min(best, seconds([&] {
                            double s = 0;
                            for (std::size_t r = 0; r < rounds; ++r)
                                for (const auto& t : trees)
                                    s += evaluate::evaluate_columns(t.nodes, set, lease.scratch(), sample)[0];
                            sink = s;
                        }));
    const double ours = static_cast<double>(nodes * points * rounds) / best;
    // The slow reference runs once over at most 1,000 points. Its rate is divided by its own node
    // count, so it still compares with the rate at 100,000 points.
    const std::size_t ref_points = std::min<std::size_t>(points, 1000);
    const double reference_time = seconds([&] {
        double s = 0;
        for (const auto& t : trees)
            for (std::size_t i = 0; i < ref_points; ++i) {
                std::size_t pos = 0;
                s += at_point(set, t.nodes, pos, x[i]);
            }
        sink = s;
    });
    const double reference = static_cast<double>(nodes * ref_points) / reference_time;
    std::printf("| %zu | %.3g | %.3g | %.2f |\n", points, ours, reference, ours / reference);
}

void logic_words(const char* name, const BooleanProblem& problem) {
    auto rng = StreamRng::seed_from_u64(11);
    std::vector<Tree> trees(200);
    std::size_t nodes = 0;
    for (auto& t : trees) {
        // Depths run from 3 to 6, as the title printed in main says.
        problem.primitives().random_tree(Type{0}, 3 + rng.below(4), 400, false, false, rng, t.nodes);
        nodes += t.size();
    }
    double best = 1e300;
    // Eleven inputs make 2,048 cases and ten make 1,024, so both problems in main get 50 rounds.
    const int rounds = problem.cases() > 4096 ? 2 : 50;
    for (int rep = 0; rep < 3; ++rep)
        best = std::min(best, seconds([&] {
                            std::uint64_t s = 0;
                            for (int r = 0; r < rounds; ++r)
                                for (const auto& t : trees) s += problem.errors(t);
                            word_sink = s;
                        }));
    const double cases = static_cast<double>(problem.cases()) * static_cast<double>(trees.size() * rounds) / best;
    // Reference: one case per word (a single-bit pass per case) over the first 64 cases.
    std::vector<std::uint64_t> stack;
    const double one_case = seconds([&] {
        std::uint64_t s = 0;
        std::vector<std::uint64_t> inputs(problem.inputs());
        for (const auto& t : trees)
            for (std::uint64_t c = 0; c < 64; ++c) {
                // Input j takes bit j of the case number in its lowest bit: case 5 sets inputs 0
                // and 2. With 64 cases, inputs from 6 upward stay 0.
                for (std::size_t j = 0; j < inputs.size(); ++j) inputs[j] = (c >> j) & 1;
                // Only bit 0 carries the case; the mask drops the other 63 bits, which an
                // operation such as a negation may set.
                s += evaluate::evaluate_word(t.nodes, problem.primitives(), stack, inputs) & 1;
            }
        word_sink = s;
    });
    const double reference = 64.0 * static_cast<double>(trees.size()) / one_case;
    // The mean tree size is an integer division here, so it is rounded down.
    std::printf("| %s | %zu | %.3g | %.3g | %.1f |\n", name, nodes / trees.size(), cases, reference, cases / reference);
}

}  // namespace

int main() {
    const std::vector<Math> fs{Math::of(MathCode::Add), Math::of(MathCode::Sub),         Math::of(MathCode::Mul),
                               Math::of(MathCode::ProtectedDiv), Math::of(MathCode::Sin), Math::of(MathCode::Cos),
                               Math::of(MathCode::Exp), Math::of(MathCode::ProtectedLog)};
    const std::vector<std::string> vars{"x"};
    const auto set = *math_set(fs, vars, std::nullopt);
    auto rng = StreamRng::seed_from_u64(2024);
    std::vector<Tree> trees(100);
    std::size_t nodes = 0;
    for (auto& t : trees) {
        // Depths run from 2 to 6. The fourth argument is true here and false in logic_words, in
        // step with the grow and full trees named in the printed titles.
        set.random_tree(Type{0}, 2 + rng.below(5), 200, true, false, rng, t.nodes);
        nodes += t.size();
    }
    std::printf("evaluate_columns, %zu grow trees of %.1f nodes on average, one core\n\n", trees.size(),
                static_cast<double>(nodes) / static_cast<double>(trees.size()));
    std::printf("| points | node-evaluations/s | point-by-point reference /s | ratio |\n|---|---|---|---|\n");
    // The same trees serve all three sizes, so the rows differ in the points alone.
    for (const std::size_t points : {20u, 1000u, 100000u}) columns(set, trees, nodes, points);
    std::printf("\nBoolean problems, 200 full trees of depth 3 to 6, errors over every case\n\n");
    std::printf("| problem | nodes per tree | cases/s | one case per pass /s | ratio |\n|---|---|---|---|---|\n");
    logic_words("11-multiplexer", *BooleanProblem::multiplexer(3));
    logic_words("even-10 parity", *BooleanProblem::even_parity(10));
}
