/*
 * Evaluates networks of fixed shape from one flat weight vector. The create functions check the
 * sizes and the weight total, the evaluator functions check the vector's length, and forward then
 * walks the weights with plain pointers. An evaluator points at its network and sizes its working
 * vectors once, so the network must keep its shape while the evaluator is in use. FixedNetwork and
 * FixedEvaluator offer the same steps for either kind through a variant.
 */
#include "nn/fixed.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "neat/network/genome.hpp"
#include "settings.hpp"

namespace quorlane::nn {

namespace {

// Marks an overflowed count. It lies above max_size, so check_total refuses it with its ordinary
// comparison.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// a · b + c, or `saturated` when any step overflows.
std::uint64_t product_plus(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t p = 0, s = 0;
    if (__builtin_mul_overflow(a, b, &p) || __builtin_add_overflow(p, c, &s)) return saturated;
    return s;
}

Status check_size(const char* setting, std::uint64_t size) { return settings::check_1_to_2_24_got_0(setting, size); }

Status check_total(std::uint64_t total) {
    if (total > max_size)
        return fail(Error::invalid_setting("layers", "the network must have at most 16777216 (2^24) weights"));
    return {};
}

// Each layer pair adds (earlier size + b) × later size. Layers 3, 4, 2 with b = 1 give 4 · 4 + 5 ·
// 2 = 26. Fewer than two layers give 0.
std::uint64_t mlp_weights(const std::vector<std::uint64_t>& layers, std::uint64_t b) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
        const std::uint64_t width = layers[i] + b;  // sizes are at most 2^24 once checked
        // An unsigned sum that wrapped is smaller than its operand; the marker then replaces the
        // width, which would otherwise look like a small valid one.
        total = product_plus(width < layers[i] ? saturated : width, layers[i + 1], total);
        if (total == saturated) return saturated;
    }
    return total;
}

// The hidden rows take hidden × (inputs + hidden + b) weights, the output rows outputs × (hidden +
// b). With 2 inputs, 3 hidden, 1 output and b = 1 that is 3 · 6 + 1 · 4 = 22.
std::uint64_t elman_weights(std::uint64_t inputs, std::uint64_t hidden, std::uint64_t outputs, std::uint64_t b) {
    std::uint64_t row = 0;
    if (__builtin_add_overflow(inputs, hidden, &row) || __builtin_add_overflow(row, b, &row)) return saturated;
    std::uint64_t out_row = 0;
    if (__builtin_add_overflow(hidden, b, &out_row)) return saturated;
    const std::uint64_t hidden_block = product_plus(hidden, row, 0);
    if (hidden_block == saturated) return saturated;
    return product_plus(out_row, outputs, hidden_block);
}

Error wrong_count(std::uint64_t expected, std::size_t given) {
    return Error::invalid_genome(fmt::format("expected {} weights, got {}", expected, given));
}

}  // namespace

std::string weight_count_message(std::uint64_t expected, std::size_t given) {
    return fmt::format("the network has {} weights, not {}", expected, given);
}

// ---- Multilayer perceptron ---------------------------------------------------------------

Result<Mlp> Mlp::create(std::vector<std::uint64_t> layers, Activation activation) {
    if (layers.size() < 2)
        return fail(Error::invalid_setting(
            "layers", fmt::format("must have an input and an output layer, got {} layers", layers.size())));
    for (const std::uint64_t size : layers)
        if (auto s = check_size("layers", size); !s) return fail(s.error());
    // With the bias counted, the total stays within the limit whichever way `bias` is set later.
    // Layers 4096, 4096 hold exactly 2^24 weights without a bias but 16781312 with one, so they
    // are refused.
    if (auto s = check_total(mlp_weights(layers, 1)); !s) return fail(s.error());
    Mlp mlp;
    mlp.layers = std::move(layers);
    mlp.activation = activation;
    return mlp;
}

std::uint64_t Mlp::weight_count() const { return mlp_weights(layers, bias ? 1 : 0); }

// The length check here keeps forward within the weights, since it steps through them by layer
// sizes without checking bounds.
Result<MlpEvaluator> Mlp::evaluator(std::span<const double> weights) const {
    const std::uint64_t w = weight_count();
    if (w != weights.size()) return fail(wrong_count(w, weights.size()));
    return MlpEvaluator(*this, weights);
}

MlpEvaluator::MlpEvaluator(const Mlp& network, std::span<const double> weights)
    : network_(&network), weights_(weights) {
    // The input layer is left out because its values are read straight from the caller's span:
    // layers 100, 8, 4 need buffers of 8. The network must have at least two layers, which create
    // ensures.
    const std::uint64_t widest = *std::max_element(network.layers.begin() + 1, network.layers.end());
    scratch_[0].assign(widest, 0.0);
    scratch_[1].assign(widest, 0.0);
}

// With just two layers the outputs are written while the inputs are still being read, so the two
// spans must not overlap.
void Mlp::forward(MlpEvaluator& e, std::span<const double> inputs, std::span<double> outputs) {
    const Mlp& net = *e.network_;
    QUORLANE_ENSURE(inputs.size() == net.inputs(), "the network's inputs: one value per input");
    QUORLANE_ENSURE(outputs.size() == net.outputs(), "the network's outputs: room for one value per output");
    const std::size_t b = net.bias ? 1 : 0;
    const double* w = e.weights_.data();
    const double* source = inputs.data();
    const std::size_t pairs = net.layers.size() - 1;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const std::size_t n = net.layers[pair], m = net.layers[pair + 1], stride = n + b;
        const bool last = pair + 1 == pairs;
        // The two buffers take turns so that a layer never overwrites the values it is computed
        // from. Layers 3, 4, 5, 2 go from the inputs to scratch_[0], then scratch_[1], then the
        // outputs.
        double* target = last ? outputs.data() : e.scratch_[pair % 2].data();
        const Activation f = last ? net.output_activation : net.activation;
        for (std::size_t k = 0; k < m; ++k) {
            const double* row = w + k * stride;
            double s = 0.0;
            for (std::size_t j = 0; j < n; ++j) s = s + row[j] * source[j];
            if (b != 0) s = s + row[n];
            target[k] = neat::activate(f, s);
        }
        w += m * stride;
        source = target;
    }
}

// ---- Elman network -----------------------------------------------------------------------

Result<Elman> Elman::create(std::uint64_t inputs, std::uint64_t hidden, std::uint64_t outputs,
                            Activation activation) {
    if (auto s = check_size("inputs", inputs); !s) return fail(s.error());
    if (auto s = check_size("hidden", hidden); !s) return fail(s.error());
    if (auto s = check_size("outputs", outputs); !s) return fail(s.error());
    if (auto s = check_total(elman_weights(inputs, hidden, outputs, 1)); !s) return fail(s.error());
    Elman elman;
    elman.inputs = inputs;
    elman.hidden = hidden;
    elman.outputs = outputs;
    elman.activation = activation;
    return elman;
}

std::uint64_t Elman::weight_count() const { return elman_weights(inputs, hidden, outputs, bias ? 1 : 0); }

Result<ElmanEvaluator> Elman::evaluator(std::span<const double> weights) const {
    const std::uint64_t w = weight_count();
    if (w != weights.size()) return fail(wrong_count(w, weights.size()));
    return ElmanEvaluator(*this, weights);
}

ElmanEvaluator::ElmanEvaluator(const Elman& network, std::span<const double> weights)
    : network_(&network), weights_(weights), context_(network.hidden, 0.0), fresh_(network.hidden, 0.0) {}

// fresh_ needs no clearing, since forward overwrites all of it before reading it.
void ElmanEvaluator::reset() { std::fill(context_.begin(), context_.end(), 0.0); }

// One call is one time step and changes the context, so calls must come in time order, with a
// reset between independent sequences.
void Elman::forward(ElmanEvaluator& e, std::span<const double> inputs, std::span<double> outputs) {
    const Elman& net = *e.network_;
    QUORLANE_ENSURE(inputs.size() == net.inputs, "the network's inputs: one value per input");
    QUORLANE_ENSURE(outputs.size() == net.outputs, "the network's outputs: room for one value per output");
    const std::size_t b = net.bias ? 1 : 0;
    const std::size_t n_in = net.inputs, n_hidden = net.hidden, row_length = n_in + n_hidden + b;
    const double* w = e.weights_.data();
    for (std::size_t k = 0; k < n_hidden; ++k) {
        const double* row = w + k * row_length;
        double s = 0.0;
        for (std::size_t j = 0; j < n_in; ++j) s = s + row[j] * inputs[j];
        for (std::size_t j = 0; j < n_hidden; ++j) s = s + row[n_in + j] * e.context_[j];
        if (b != 0) s = s + row[n_in + n_hidden];
        // Kept apart from context_ because the neurons after k still have to read the previous
        // step's values.
        e.fresh_[k] = neat::activate(net.activation, s);
    }
    // The output rows start behind the hidden rows; with 2 inputs, 3 hidden neurons and a bias
    // that is at weight 18.
    const double* v = w + n_hidden * row_length;
    const std::size_t out_row = n_hidden + b;
    for (std::size_t o = 0; o < net.outputs; ++o) {
        const double* row = v + o * out_row;
        double s = 0.0;
        for (std::size_t j = 0; j < n_hidden; ++j) s = s + row[j] * e.fresh_[j];
        if (b != 0) s = s + row[n_hidden];
        outputs[o] = neat::activate(net.output_activation, s);
    }
    std::copy(e.fresh_.begin(), e.fresh_.end(), e.context_.begin());
}

// ---- Either ------------------------------------------------------------------------------

std::uint64_t FixedNetwork::inputs() const {
    return std::visit([](const auto& n) -> std::uint64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(n)>, Mlp>) return n.inputs();
        else return n.inputs;
    }, value_);
}

std::uint64_t FixedNetwork::outputs() const {
    return std::visit([](const auto& n) -> std::uint64_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(n)>, Mlp>) return n.outputs();
        else return n.outputs;
    }, value_);
}

std::uint64_t FixedNetwork::weight_count() const {
    return std::visit([](const auto& n) { return n.weight_count(); }, value_);
}

std::string FixedNetwork::check_weights(std::size_t count) const {
    const std::uint64_t w = weight_count();
    return w == count ? std::string() : weight_count_message(w, count);
}

// The evaluator made here points at the Mlp or Elman inside `network`, not at a copy, so the
// FixedNetwork must not be assigned to or destroyed while the evaluator is in use.
std::expected<FixedEvaluator, std::string> FixedEvaluator::create(const FixedNetwork& network,
                                                                  std::span<const double> weights) {
    // Checked first so that a wrong length is reported with weight_count_message; the evaluator's
    // own check words it differently.
    if (std::string fault = network.check_weights(weights.size()); !fault.empty()) return std::unexpected(fault);
    auto build = [&](const auto& net) -> std::expected<FixedEvaluator, std::string> {
        auto e = net.evaluator(weights);
        if (!e) return std::unexpected(e.error().message());
        return FixedEvaluator(std::variant<MlpEvaluator, ElmanEvaluator>(std::move(*e)));
    };
    return std::visit(build, network.value());
}

}  // namespace quorlane::nn
