/*
 * Turns a problem description into a ready problem, or into a message saying why it is refused.
 * Text is read into a config, build_problem visits its alternative, and an overload of build_kind
 * chosen by the record's type checks the values and constructs the problem. Wrapper descriptions
 * go back through build_problem for the problem they hold, so nesting is handled by recursion.
 * Values a user can get wrong are checked before constructors that would stop on them, and
 * failures travel up as strings. The cancel flag is handed down the same path to the rotation.
 */
#include "problems/catalog/build.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "problems/benchmark_suite.hpp"
#include "problems/binary/knapsack.hpp"
#include "problems/binary/leading_ones.hpp"
#include "problems/binary/nk_landscape.hpp"
#include "problems/binary/one_max.hpp"
#include "problems/binary/royal_road.hpp"
#include "problems/binary/trap.hpp"
#include "problems/cec2006/member.hpp"
#include "problems/classic.hpp"
#include "problems/constrained.hpp"
#include "problems/rotated.hpp"
#include "problems/shifted.hpp"
#include "settings.hpp"

namespace quorlane::problems {
namespace {

namespace ck = config_kind;

// The returned std::unexpected converts to a Built of whatever type the caller returns, so one
// helper serves every builder.
std::unexpected<std::string> refuse(std::string message) { return std::unexpected(std::move(message)); }

// The tag comes from the kind table and not from the user's text, so a miss means the two tables
// disagree. That is an internal failure, not a refusal.
const ClassicFunction& classic_entry(std::string_view tag) {
    const ClassicFunction* entry = find_classic_function(tag);
    QUORLANE_ENSURE(entry != nullptr, "every classic kind has its catalogue entry");
    return *entry;
}

const ConstrainedFunction& constrained_entry(std::string_view tag) {
    const ConstrainedFunction* entry = find_constrained_function(tag);
    QUORLANE_ENSURE(entry != nullptr, "every constrained kind has its catalogue entry");
    return *entry;
}

// Picks the variant alternative from the base class at compile time. A type derived from neither
// Problem nor BinaryProblem is taken as an integer problem, and fails to compile if it is not one.
template <class T>
Built<BuiltProblem> box(std::unique_ptr<T> problem) {
    if constexpr (std::is_base_of_v<Problem, T>) return BuiltProblem(BoxedProblem(std::move(problem)));
    else if constexpr (std::is_base_of_v<BinaryProblem, T>) return BuiltProblem(BoxedBinaryProblem(std::move(problem)));
    else return BuiltProblem(BoxedIntegerProblem(std::move(problem)));
}

Built<BuiltProblem> scalable(std::string_view tag, std::uint64_t dimensions, std::optional<bool> noisy) {
    const ClassicFunction& entry = classic_entry(tag);
    auto n = check_dimensions(dimensions, entry.min_dimensions, entry.name);
    if (!n) return refuse(std::move(n.error()));
    // With a multiple of 4, for example, 10 dimensions leave a remainder of 2 and are refused.
    if (*n % entry.dimension_multiple != 0) {
        return refuse(fmt::format("{} needs a multiple of {} dimensions, not {}", entry.name, entry.dimension_multiple, *n));
    }
    // This tests whether the option is set, not its value: a quartic with noisy = false still
    // takes this branch, while other scalable kinds pass nullopt and use their catalogue entry.
    if (noisy) return box(std::make_unique<Quartic>(*n, *noisy));
    return BuiltProblem(entry.make(*n));
}

// Each shape's builder gets the kind it was read for beside its record.
Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Dimensions&& record) {
    return scalable(kind.tag, record.dimensions, std::nullopt);
}

Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Quartic&& record) {
    return scalable(kind.tag, record.dimensions, record.noisy);
}

// The lookups run from the special case to the general one. The last step treats a missing entry
// as an internal failure, so a new fieldless kind has to be in one of the earlier tables or among
// the constrained functions.
Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Fieldless&&) {
    const std::string_view tag = kind.tag;
    if (tag == gear_train_tag) return BuiltProblem(make_gear_train());
    if (const ClassicFunction* entry = find_classic_function(tag)) return BuiltProblem(entry->make(0));
    return BuiltProblem(constrained_entry(tag).make(cec2006::default_tolerance));
}

Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Tolerance&& record) {
    auto tolerance = equality_tolerance(record.tolerance);
    if (!tolerance) return refuse(std::move(tolerance.error()));
    return BuiltProblem(constrained_entry(kind.tag).make(*tolerance));
}

Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Wrapper&& record, const std::atomic<bool>* cancel) {
    const std::string_view wrapper = kind.record;
    // check_shape compares only the variant's index, so a default-made or moved-from Wrapper with
    // a null pointer would get past it and be dereferenced below.
    QUORLANE_ENSURE(record.problem != nullptr, "a wrapper's description holds the wrapped one");
    auto inner = build_inner_problem(std::move(*record.problem), wrapper, cancel);
    if (!inner) return refuse(std::move(inner.error()));
    if (wrapper == "Shifted") return box(std::make_unique<Shifted>(Shifted::from_seed(std::move(*inner), record.seed)));
    // The result has two layers. An empty outer one means the build was cancelled; a filled one
    // holds either the rotated problem or its error, so the outer layer must be tested first.
    auto rotated = Rotated::from_seed(std::move(*inner), record.seed, cancel);
    if (!rotated) return refuse(std::string(build_cancelled));
    if (!*rotated) return refuse(rotated->error().message());
    return box(std::make_unique<Rotated>(std::move(**rotated)));
}

// Both kinds share the Bits record, so only the tag tells them apart, and any tag other than
// one_max builds LeadingOnes.
Built<BuiltProblem> build_kind(const DescriptionKind& kind, ck::Bits&& record) {
    const bool one_max = kind.tag == "one_max";
    auto bits = check_dimensions(record.bits, 1, one_max ? "OneMax" : "LeadingOnes", "bits");
    if (!bits) return refuse(std::move(bits.error()));
    if (one_max) return box(std::make_unique<binary::OneMax>(*bits));
    return box(std::make_unique<binary::LeadingOnes>(*bits));
}

Built<BuiltProblem> build_kind(const DescriptionKind&, ck::Trap&& kind) {
    // Guarding k = 0 stops k - 1 from wrapping to a huge default; Trap::create then refuses the k
    // itself. For k = 5 the unset keys become a = 4, b = 5 and z = 4, so an empty block scores 4
    // and a complete one 5.
    const std::uint64_t k = kind.k, below = k > 0 ? k - 1 : 0;
    auto trap = binary::Trap::create(kind.blocks, k, kind.a.value_or(static_cast<double>(below)),
                                      kind.b.value_or(static_cast<double>(k)), kind.z.value_or(below));
    if (!trap) return refuse(trap.error().message());
    return box(std::make_unique<binary::Trap>(std::move(*trap)));
}

// The RoyalRoad factories stop with an internal failure on bad sizes, so the same limits are
// checked here first to give the user a message instead.
Built<BuiltProblem> build_kind(const DescriptionKind&, ck::RoyalRoad&& kind) {
    auto blocks = check_dimensions(kind.blocks, 1, "RoyalRoad", "blocks");
    if (!blocks) return refuse(std::move(blocks.error()));
    auto size = check_dimensions(kind.block_size, 1, "RoyalRoad", "bits per block");
    if (!size) return refuse(std::move(size.error()));
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(*blocks, *size, &total)) total = std::numeric_limits<std::uint64_t>::max();
    // Two factors within the limit can still exceed it together: 2^13 blocks of 2^12 bits make
    // 2^25.
    if (total > settings::max_count) {
        return refuse(fmt::format("RoyalRoad takes at most {} (2^24) bits, not {}", settings::max_count, total));
    }
    if (!kind.hierarchical) return box(std::make_unique<binary::RoyalRoad>(binary::RoyalRoad::create(*blocks, *size)));
    if (!std::has_single_bit(*blocks)) {
        return refuse(fmt::format("a hierarchical royal road needs a power of 2 blocks, not {}", *blocks));
    }
    return box(std::make_unique<binary::RoyalRoad>(binary::RoyalRoad::hierarchical(*blocks, *size)));
}

Built<BuiltProblem> build_kind(const DescriptionKind&, ck::NkLandscape&& kind) {
    auto landscape = binary::NkLandscape::create(kind.n, kind.k, kind.neighborhood, kind.seed);
    if (!landscape) return refuse(landscape.error().message());
    return box(std::make_unique<binary::NkLandscape>(std::move(*landscape)));
}

// Kept apart from build_kind because build_knapsack needs the binary problem itself, not the
// BuiltProblem around it.
Built<BoxedBinaryProblem> knapsack(const ck::Knapsack& kind) {
    auto made = binary::Knapsack::generate(kind.kind, kind.items, kind.range, kind.instance, kind.instances, kind.seed);
    if (!made) return refuse(made.error().message());
    return std::make_unique<binary::Knapsack>(std::move(*made));
}

Built<BoxedBinaryProblem> knapsack(const ck::KnapsackItems& kind) {
    auto made = binary::Knapsack::create(kind.weights, kind.profits, kind.capacity);
    if (!made) return refuse(made.error().message());
    return std::make_unique<binary::Knapsack>(std::move(*made));
}

// build_problem passes an rvalue, so K is deduced as the plain record type and the constraint
// holds. An lvalue would deduce a reference and match neither type.
template <class K>
    requires std::is_same_v<K, ck::Knapsack> || std::is_same_v<K, ck::KnapsackItems>
Built<BuiltProblem> build_kind(const DescriptionKind&, K&& kind) {
    auto made = knapsack(kind);
    if (!made) return refuse(std::move(made.error()));
    return BuiltProblem(std::move(*made));
}

}  // namespace

Built<BuiltProblem> parse_problem(std::string_view text, const std::atomic<bool>* cancel) {
    auto config = read_problem_config(text);
    if (!config) return refuse(std::move(config.error()));
    return build_problem(std::move(*config), cancel);
}

Built<BuiltProblem> build_problem(Config config, const std::atomic<bool>* cancel) {
    config.check_shape();
    // The reference points into the static kind table, not into config, so it stays valid after
    // config.data is moved from below.
    const DescriptionKind& kind = config.kind();
    return std::visit(
        [&](auto&& record) {
            // Wrapper is the one record whose builder takes the flag, so the call has to be chosen
            // at compile time.
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record)>, ck::Wrapper>) {
                return build_kind(kind, std::move(record), cancel);
            } else {
                return build_kind(kind, std::move(record));
            }
        },
        std::move(config.data));
}

Built<BuiltProblem> build_problem(MultiConfig config, const std::atomic<bool>*) {
    config.check_shape();
    // Validation comes before availability, so a faulty description reports its own fault even
    // when its problem is not available.
    if (std::optional<std::string> refused = config.validate()) return refuse(std::move(*refused));
    if (!config.available()) return refuse(multi_not_available(config));
    return BuiltProblem(CheckedMultiConfig{std::move(config)});
}

// Each alternative matches its own overload exactly, which wins over converting back to
// ProblemConfig; without those overloads this call would recurse.
Built<BuiltProblem> build_problem(ProblemConfig config, const std::atomic<bool>* cancel) {
    return std::visit([&](auto&& description) { return build_problem(std::move(description), cancel); },
                      std::move(config));
}

Built<BoxedProblem> build_inner_problem(ProblemConfig config, std::string_view wrapper, const std::atomic<bool>* cancel) {
    auto built = build_problem(std::move(config), cancel);
    if (!built) return refuse(std::move(built.error()));
    // This must precede std::get, which throws when another alternative is held.
    if (!built->real_coded()) return refuse(fmt::format("{} wraps a single-objective problem on real genomes", wrapper));
    return std::move(std::get<BoxedProblem>(*built));
}

// An empty optional means the description is of another kind, while a filled one may still hold a
// refusal. The config is only read, so the caller can go on using it.
std::optional<Built<BoxedBinaryProblem>> build_knapsack(const Config& config) {
    if (const auto* kind = std::get_if<ck::Knapsack>(&config.data)) return knapsack(*kind);
    if (const auto* kind = std::get_if<ck::KnapsackItems>(&config.data)) return knapsack(*kind);
    return std::nullopt;
}

Built<std::uint64_t> check_dimensions(std::uint64_t n, std::uint64_t minimum, std::string_view name,
                                      std::string_view word) {
    if (n < minimum) return refuse(fmt::format("{} needs at least {} {}, not {}", name, minimum, word, n));
    if (n > settings::max_count) {
        return refuse(fmt::format("{} takes at most {} (2^24) {}, not {}", name, settings::max_count, word, n));
    }
    return n;
}

Built<double> equality_tolerance(std::optional<double> value) {
    if (!value) return cec2006::default_tolerance;
    // NaN fails the test value < 0, so isfinite is what catches it.
    if (!std::isfinite(*value) || *value < 0) {
        return refuse("the equality tolerance is a finite number of at least 0, not " + float_display(*value));
    }
    return *value;
}

// The range is tested before the cast because converting an out-of-range double is undefined
// behaviour. 3.0 becomes 3, while 3.5 leaves a fraction of 0.5 and is refused.
Built<std::int64_t> whole_number_gene(std::string_view name, double value) {
    // -2^63 <= value < 2^63 and no fraction; NaN fails both comparisons.
    if (value >= -0x1p63 && value < 0x1p63 && value - std::trunc(value) == 0) return static_cast<std::int64_t>(value);
    return refuse(fmt::format("{} takes whole numbers as genes, not {}", name, float_display(value)));
}

}  // namespace quorlane::problems
