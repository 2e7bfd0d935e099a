// libFuzzer target over the checkpoint reader. The first byte picks the road: its
// lowest bit raw bytes straight into `load` (frame checks first), or the rest as a
// payload that the harness frames with a correct checksum, so the payload words and the
// state decoder are reached; the other bits pick the saved type (a state of every
// payload word, the genetic algorithm of each list genome, differential evolution, the
// island models, the evolution strategy, the particle swarm, CMA-ES, OpenES, and NSGA-II,
// NSGA-III, MOEA/D, MOEA/D with differential evolution, SPEA2 and SMS-EMOA over real
// genomes with three objectives, and the genetic algorithm, its island model and NSGA-II
// over GP trees). A state that decodes must save again and read back equal (the same
// bytes for the algorithms), and take three ask/tell steps on a cheap fitness, driven
// as a run drives them (stage hooks for a continuation, the extras a gradient method
// asks for). Any crash, sanitizer report or broken invariant is a finding.
// QUORLANE_FUZZ_FAMILY keeps a campaign on one family; QUORLANE_FUZZ_REPORT has each
// input say whether it loaded (tests/fuzz/make_seeds.py checks its seeds so). Not part
// of the test suite: `make fuzz-checkpoint FAMILY=...` builds and runs it with clang.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpoint/frame.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/bo_codec.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/continuation_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/first_order_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/local_search_codec.hpp"
#include "checkpoint/mma_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/neat_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/moead_codec.hpp"
#include "checkpoint/nsga3_codec.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"
#include "checkpoint/tree_codec.hpp"
#include "checkpoint/records.hpp"
#include "checkpoint/saved.hpp"
#include "core/ask_tell.hpp"
#include "fitness.hpp"

#include "checkpoint_families.hpp"

namespace fuzz {

using namespace quorlane::checkpoint;

// A state that uses every payload word.
struct State {
    std::string label;
    std::optional<std::uint64_t> small;  // varint u16
    std::uint32_t choice = 0;            // a variant of three
    std::int64_t signed_value = 0;
    unsigned __int128 wide = 0;
    std::vector<double> values;
    std::vector<std::int64_t> genes;
    bool flag = false;
    std::uint8_t raw[3] = {};
    friend bool operator==(const State& a, const State& b) {
        return a.label == b.label && a.small == b.small && a.choice == b.choice && a.signed_value == b.signed_value &&
               a.wide == b.wide && a.genes == b.genes && a.flag == b.flag && a.raw[0] == b.raw[0] &&
               a.raw[1] == b.raw[1] && a.raw[2] == b.raw[2] && a.values.size() == b.values.size() &&
               (a.values.empty() ||
                std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0);
    }
};

void die(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

}  // namespace fuzz

template <>
struct quorlane::checkpoint::Codec<fuzz::State> {
    using S = fuzz::State;
    static std::string name() { return saved_type_name(SavedAlgorithm::Cmaes, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const S& s) {
        out.put_string(s.label);
        out.put_option(s.small.has_value());
        if (s.small) out.put_varint(*s.small);
        out.put_variant(s.choice);
        out.put_zigzag(s.signed_value);
        out.put_u128(s.wide);
        out.put_seq(s.values.size());
        for (double v : s.values) out.put_f64(v);
        out.put_seq(s.genes.size());
        for (std::int64_t g : s.genes) out.put_zigzag(g);
        out.put_bool(s.flag);
        out.put_bytes(ByteSpan(s.raw, 3));
    }
    static Decoded<S> decode(PayloadReader& in) {
        S s;
        auto label = in.take_string();
        if (!label) return reject(label.error());
        s.label = std::move(*label);
        auto present = in.take_option();
        if (!present) return reject(present.error());
        if (*present) {
            auto small = in.take_varint(Width::U16);
            if (!small) return reject(small.error());
            if (*small > 0xFFFF) fuzz::die("a u16 varint above 65535");
            s.small = *small;
        }
        auto choice = in.take_variant();
        if (!choice) return reject(choice.error());
        if (*choice > 2) return reject();
        s.choice = *choice;
        auto signed_value = in.take_zigzag();
        if (!signed_value) return reject(signed_value.error());
        s.signed_value = *signed_value;
        auto wide = in.take_u128();
        if (!wide) return reject(wide.error());
        s.wide = *wide;
        auto values = in.take_f64_seq();
        if (!values) return reject(values.error());
        s.values = std::move(*values);
        if (auto genes = in.take_seq_into(s.genes, [](PayloadReader& r) { return r.take_zigzag(); }); !genes)
            return reject(genes.error());
        auto flag = in.take_bool();
        if (!flag) return reject(flag.error());
        s.flag = *flag;
        auto raw = in.take_bytes(3);
        if (!raw) return reject(raw.error());
        std::memcpy(s.raw, raw->data(), 3);
        return s;
    }
    static bool validate(const S& s) { return s.label.size() < 1000; }
};

namespace fuzz {

// QUORLANE_FUZZ_REPORT set: each input says whether it loaded (to check the seeds).
bool report_loads() {
    static const bool report = std::getenv("QUORLANE_FUZZ_REPORT") != nullptr;
    return report;
}

// One value per asked individual, from its position: cheap, deterministic, and varied
// enough that the selection and the updates have work to do.
// `objectives`: the values per record of a multi-objective algorithm.
template <class F>
F cheap_fitness(std::size_t j, std::size_t objectives = 1) {
    const double v = static_cast<double>((j * 7919U) % 101U) / 7.0;
    if constexpr (std::is_same_v<F, quorlane::Fitness>) {
        return F{v, 0.0};
    } else {
        F f;
        f.values.resize(objectives);
        for (std::size_t k = 0; k < f.values.size(); ++k) f.values[k] = k % 2 == 0 ? v : 15.0 - v;
        return f;
    }
}

// A multi-objective algorithm's objective count: the length of its senses.
template <class A>
std::size_t objective_count_of(const A& algorithm) {
    if constexpr (requires { algorithm.senses(); }) return algorithm.senses().size();
    else return algorithm.objectives().size();
}

// The stage hooks a run gives a continuation: they accept every stage.
struct AcceptStage final : quorlane::algorithm::continuation::StageHook {
    quorlane::Status on_stage(std::uint64_t) override { return {}; }
};
struct IgnoreFinished final : quorlane::algorithm::continuation::StageFinishedHook {
    void on_stage_finished(const quorlane::algorithm::continuation::StageRecord&, std::span<const double>) override {}
};

// A loaded continuation has no hooks (a resumed run copies them from the one its
// settings built): a continuation made by the builder around a copy of its inner method
// lends them, as the run's does.
template <class A>
bool lend_stage_hooks(A& algorithm) {
    using Inner = std::remove_cvref_t<decltype(algorithm.inner())>;
    using Builder = quorlane::algorithm::continuation::ContinuationBuilder<Inner>;
    Builder builder(algorithm.inner());
    builder.stages(1).generations(1).on_stage(std::make_shared<AcceptStage>());
    builder.on_stage_finished(std::make_shared<IgnoreFinished>());
    auto donor = std::move(builder).build();
    if (!donor) die("the builder refuses a continuation with hooks");
    algorithm.copy_stage_hooks(*donor);
    return algorithm.has_on_stage();
}

// What a state's fitness provides: the constraints the state counts, with the
// gradient and the Jacobian; where the method refuses those, plain values.
template <class A>
std::uint64_t constraints_of(const A& algorithm) {
    if constexpr (requires { algorithm.constraint_count(); }) return algorithm.constraint_count().value_or(0);
    else if constexpr (requires { algorithm.inner().constraint_count(); })
        return algorithm.inner().constraint_count().value_or(0);
    else return 0;
}

template <class A>
bool settle_provides(A& algorithm, quorlane::Provides& provided) {
    const std::uint64_t m = constraints_of(algorithm);
    for (const quorlane::Provides candidate : {quorlane::Provides{.constraints = m, .gradient = true, .jacobian = true},
                                               quorlane::Provides{.constraints = m},
                                               quorlane::Provides{.gradient = true}, quorlane::Provides{}}) {
        if (algorithm.set_provides(candidate)) {
            provided = candidate;
            return true;
        }
    }
    return false;
}

// One ask evaluated with the extras it wants, as the engine fills them: the cheap
// fitness, gradients and Jacobians of small varied numbers, constraints alternately met
// and broken. False where the engine would refuse the ask or the method its tell.
template <class A>
bool step_with_extras(A& algorithm, const quorlane::WantedExtras& wanted, const quorlane::Provides& provided) {
    if ((wanted.gradient && !provided.gradient) || (wanted.constraint_values && provided.constraints == 0) ||
        (wanted.jacobian && (provided.constraints == 0 || !provided.jacobian)))
        return false;
    const auto asked = algorithm.ask();
    const std::size_t k = asked.size();
    const std::uint64_t n = k == 0 ? 0 : asked.at(0).genome.size();
    for (std::size_t i = 0; i < k; ++i)
        if (asked.at(i).genome.size() != n) return false;
    const std::uint64_t m = wanted.constraint_values || wanted.jacobian ? provided.constraints : 0;
    quorlane::Evaluations batch;
    batch.extras.n = n;
    batch.extras.m = m;
    const auto fill = [k](std::optional<std::vector<double>>& buffer, bool want, std::uint64_t stride, double scale) {
        if (!want) return;
        buffer.emplace(k * stride);
        for (std::size_t i = 0; i < buffer->size(); ++i)
            (*buffer)[i] = scale * (static_cast<double>((i * 31U) % 17U) - 8.0) / 8.0;
    };
    fill(batch.extras.gradient, wanted.gradient, n, 1.0);
    fill(batch.extras.constraints, wanted.constraint_values, m, 0.5);
    fill(batch.extras.jacobian, wanted.jacobian, m * n, 2.0);
    for (std::size_t j = 0; j < k; ++j) batch.fitness.push_back(cheap_fitness<quorlane::Fitness>(j));
    return static_cast<bool>(algorithm.tell_evaluations(batch));
}

// The work of a step grows with sizes a state holds as plain numbers (a tournament's
// size, the children a genetic algorithm's scheme breeds, a local search's neighbours
// and restart walk, a Bayesian optimisation's samples, starts and evaluated points), up
// to what a configuration may ask: a step of such a state takes as long as the run that
// saved it (an island model's, as long as its islands'). Those past a few thousand are
// left to the round trip, which fuzzing is about; a reason is given, else null.
template <class A>
const char* too_much_work(const A& algorithm) {
    if constexpr (requires { algorithm.islands(); }) {
        // An island model steps each of its islands.
        for (const auto& island : algorithm.islands())
            if (const char* reason = too_much_work(island)) return reason;
    }
    if constexpr (requires { algorithm.select(); }) {
        // A tournament compares `size` entries for every parent.
        const quorlane::op::SelectSettings select = quorlane::checkpoint::select_settings(algorithm.select());
        const quorlane::op::SelectSettings& inner = select.select ? *select.select : select;
        if (std::max({select.size, select.fitness_size, inner.size, inner.fitness_size}) > 4096)
            return "tournament size";
    }
    if constexpr (requires { algorithm.scheme().children(algorithm.population_size()); }) {
        // A scheme breeds its lambda children every generation (up to 2^24, 2^27 genes).
        const std::uint64_t children = algorithm.scheme().children(algorithm.population_size());
        std::uint64_t genes = 1;
        if constexpr (requires { algorithm.genome().len(); }) genes = std::max<std::uint64_t>(algorithm.genome().len(), 1);
        if (children > 4096 || children * genes > (std::uint64_t{1} << 22)) return "children";
    }
    if constexpr (requires { algorithm.neighbors(); algorithm.state().restart; }) {
        if (algorithm.neighbors() > 4096) return "neighbors";
        if (const auto restart = algorithm.state().restart; restart && restart->kicks > 65536) return "kicks";
    } else if constexpr (requires { algorithm.state().hyperparameter_starts; }) {
        const auto s = algorithm.state();
        if (s.raw_samples > 4096 || s.acquisition_starts > 16 || s.hyperparameter_starts > 16 || s.batch > 16)
            return "samples or starts";
        if (s.evaluated.size() + s.design.size() > 256 || s.constraint_count.value_or(0) > 4)
            return "evaluated points or constraints";
    }
    return nullptr;
}

// Three ask/tell steps driven as the engine drives them (the provided extras first,
// a staged run's start and its stage step after every tell); a refusal is an answer,
// a crash is a finding.
template <class A>
    requires requires(A& a) { a.ask(); }
void steps(A& algorithm) {
    using F = std::remove_cvref_t<decltype(*std::declval<typename A::Individual&>().fitness)>;
    constexpr bool staged = quorlane::core::Staged<A>;
    constexpr bool extras = quorlane::core::WantsExtras<A>;
    [[maybe_unused]] quorlane::Provides provided;
    if (const char* reason = too_much_work(algorithm)) {
        if (report_loads()) std::fprintf(stderr, "steps left out: %s\n", reason);
        return;
    }
    if constexpr (staged)
        if (!lend_stage_hooks(algorithm)) return;
    if constexpr (extras)
        if (!settle_provides(algorithm, provided)) return;
    if constexpr (staged)
        if (!algorithm.start_run()) return;
    for (int step = 0; step < 3; ++step) {
        bool told_extras = false;
        if constexpr (extras) {
            if (const quorlane::WantedExtras wanted = algorithm.wanted_extras(); wanted.any()) {
                if (!step_with_extras(algorithm, wanted, provided)) return;
                told_extras = true;
            }
        }
        if (!told_extras) {
            const auto asked = algorithm.ask();
            std::vector<F> values;
            values.reserve(asked.size());
            for (std::size_t j = 0; j < asked.size(); ++j) {
                (void)asked.at(j);  // every asked position lies within the individuals
                if constexpr (std::is_same_v<F, quorlane::Fitness>) values.push_back(cheap_fitness<F>(j));
                else values.push_back(cheap_fitness<F>(j, objective_count_of(algorithm)));
            }
            if (!algorithm.tell(std::span<const F>(values))) return;
        }
        if constexpr (staged)
            if (!algorithm.advance_stage()) return;
        if constexpr (requires { algorithm.best(); })
            if (algorithm.best() == nullptr) die("no best individual after a tell");
    }
}

// The refusal's kind and flag, and a decoded state saved again reads back to the same.
template <class A, class Same>
void one(bool framed_road, quorlane::checkpoint::ByteSpan rest, Same same, std::size_t objectives = 0) {
    using namespace quorlane::checkpoint;
    Bytes framed;
    ByteSpan file = rest;
    if (framed_road) {
        framed = frame_image(saved_name<A>(objectives), rest);
        file = framed;
    }
    Loaded<A> loaded = load<A>(file, objectives);
    if (report_loads())
        std::fprintf(stderr, "%s\n", loaded ? "seed loaded" : ("seed refused: " + loaded.error().error.text()).c_str());
    if (!loaded) {
        const std::string& text = loaded.error().error.text();
        if (loaded.error().error.kind() != quorlane::Error::Kind::Checkpoint) die("a refusal of another kind");
        if (loaded.error().other_type != text.starts_with("holds a ")) die("the other-type flag and its message");
        if (framed_road && !text.starts_with("doesn't hold an algorithm of this type: "))
            die("a framed payload refused by its frame");
        return;
    }
    PayloadWriter payload;
    encode_saved(payload, loaded->settings, loaded->algorithm);

    const Bytes again = frame_image(saved_name<A>(objectives), payload.bytes());
    Loaded<A> reread = load<A>(again, objectives);
    if (!reread) die("a saved state does not read back");
    if (reread->settings != loaded->settings || !same(reread->algorithm, loaded->algorithm, payload.bytes()))
        die("a saved state reads back different");
    // The loaded state must also run: three asks and tells on a cheap fitness.
    if constexpr (requires { steps(loaded->algorithm); }) steps(loaded->algorithm);
}

// Algorithms compare by their bytes.
template <class A>
bool same_bytes(const A& a, const A& b, const quorlane::checkpoint::Bytes&) {
    using namespace quorlane::checkpoint;
    PayloadWriter x, y;
    Codec<A>::encode(x, a);
    Codec<A>::encode(y, b);
    return x.bytes() == y.bytes();
}

}  // namespace fuzz

namespace fuzz {

// With QUORLANE_FUZZ_FAMILY set, every input goes to that family: its first byte is
// mapped onto the bytes that pick it, keeping the road (the lowest bit).
struct FamilyBytes {
    std::vector<std::uint8_t> by_road[2];
    bool active = false;
};

const FamilyBytes& family_bytes() {
    static const FamilyBytes bytes = [] {
        FamilyBytes b;
        const char* wanted = std::getenv("QUORLANE_FUZZ_FAMILY");
        if (wanted == nullptr || *wanted == '\0') return b;
        b.active = true;
        for (unsigned v = 0; v < 256; ++v)
            if (family_of(static_cast<std::uint8_t>(v)) == wanted) b.by_road[v & 1].push_back(static_cast<std::uint8_t>(v));
        if (b.by_road[0].empty()) {
            std::fprintf(stderr, "no checkpoint family named %s\n", wanted);
            std::exit(2);
        }
        return b;
    }();
    return bytes;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    using namespace quorlane::checkpoint;
    namespace alg = quorlane::algorithm;
    if (size == 0) return 0;
    std::uint8_t first = input[0];
    if (const fuzz::FamilyBytes& family = fuzz::family_bytes(); family.active) {
        const auto& choices = family.by_road[first & 1];
        // A first byte of the family (a seed's) stays as it is.
        if (std::find(choices.begin(), choices.end(), first) == choices.end())
            first = choices[(first >> 1) % choices.size()];
    }
    const std::uint8_t data[1] = {first};
    const ByteSpan rest(input + 1, size - 1);
    const bool framed = (data[0] & 1) != 0;
    auto equal = [](const auto& a, const auto& b, const Bytes&) { return a == b; };
    // The local methods: first bytes from 0xE0 up.
    if (data[0] >= 0xE0) {
        namespace ls = alg::local_search;
        using quorlane::op::OrderMutation, quorlane::op::RealMutation, quorlane::op::BitFlip,
            quorlane::op::UniformMutation, quorlane::op::SelfAdaptiveMutation;
        using PermutationSearch = ls::LocalSearch<quorlane::Permutation, OrderMutation>;
        using RealSearch = ls::LocalSearch<quorlane::Real, RealMutation>;
        using BinarySearch = ls::LocalSearch<quorlane::Binary, BitFlip>;
        using IntegerSearch = ls::LocalSearch<quorlane::Integer, UniformMutation>;
        using AdaptiveSearch = ls::LocalSearch<quorlane::AdaptiveReal, SelfAdaptiveMutation>;
        using StagedFirstOrder = alg::continuation::Continuation<alg::first_order::FirstOrder>;
        using StagedLbfgsb = alg::continuation::Continuation<alg::lbfgsb::Lbfgsb>;
        using StagedMma = alg::continuation::Continuation<alg::mma::Mma>;
        switch ((data[0] >> 1) & 15) {
        case 0: fuzz::one<alg::lbfgsb::Lbfgsb>(framed, rest, fuzz::same_bytes<alg::lbfgsb::Lbfgsb>); break;
        case 1: fuzz::one<alg::first_order::FirstOrder>(framed, rest, fuzz::same_bytes<alg::first_order::FirstOrder>); break;
        case 2: fuzz::one<alg::nelder_mead::NelderMead>(framed, rest, fuzz::same_bytes<alg::nelder_mead::NelderMead>); break;
        case 3: fuzz::one<PermutationSearch>(framed, rest, fuzz::same_bytes<PermutationSearch>); break;
        case 4: fuzz::one<RealSearch>(framed, rest, fuzz::same_bytes<RealSearch>); break;
        case 5: fuzz::one<BinarySearch>(framed, rest, fuzz::same_bytes<BinarySearch>); break;
        case 6: fuzz::one<IntegerSearch>(framed, rest, fuzz::same_bytes<IntegerSearch>); break;
        case 8: fuzz::one<alg::mma::Mma>(framed, rest, fuzz::same_bytes<alg::mma::Mma>); break;
        case 9: fuzz::one<StagedFirstOrder>(framed, rest, fuzz::same_bytes<StagedFirstOrder>); break;
        case 10: fuzz::one<StagedLbfgsb>(framed, rest, fuzz::same_bytes<StagedLbfgsb>); break;
        case 11: fuzz::one<StagedMma>(framed, rest, fuzz::same_bytes<StagedMma>); break;
        case 12: fuzz::one<alg::bo::Bo<quorlane::Real>>(framed, rest, fuzz::same_bytes<alg::bo::Bo<quorlane::Real>>); break;
        case 13: fuzz::one<alg::bo::Bo<quorlane::Integer>>(framed, rest, fuzz::same_bytes<alg::bo::Bo<quorlane::Integer>>); break;
        case 14: fuzz::one<quorlane::neat::Neat>(framed, rest, fuzz::same_bytes<quorlane::neat::Neat>); break;
        default: fuzz::one<AdaptiveSearch>(framed, rest, fuzz::same_bytes<AdaptiveSearch>); break;
        }
        return 0;
    }
    switch ((data[0] >> 1) % 26) {
    case 0: fuzz::one<fuzz::State>(framed, rest, equal); break;
    case 1: fuzz::one<alg::ga::RealGa>(framed, rest, fuzz::same_bytes<alg::ga::RealGa>); break;
    case 2: fuzz::one<alg::ga::IntegerGa>(framed, rest, fuzz::same_bytes<alg::ga::IntegerGa>); break;
    case 3: fuzz::one<alg::ga::BinaryGa>(framed, rest, fuzz::same_bytes<alg::ga::BinaryGa>); break;
    case 4: fuzz::one<alg::ga::PermutationGa>(framed, rest, fuzz::same_bytes<alg::ga::PermutationGa>); break;
    case 5: fuzz::one<alg::ga::AdaptiveRealGa>(framed, rest, fuzz::same_bytes<alg::ga::AdaptiveRealGa>); break;
    case 6: fuzz::one<alg::de::De>(framed, rest, fuzz::same_bytes<alg::de::De>); break;
    case 7: fuzz::one<alg::islands::DeIslands>(framed, rest, fuzz::same_bytes<alg::islands::DeIslands>); break;
    case 8: fuzz::one<alg::islands::RealGaIslands>(framed, rest, fuzz::same_bytes<alg::islands::RealGaIslands>); break;
    case 9:
        fuzz::one<alg::islands::IntegerGaIslands>(framed, rest, fuzz::same_bytes<alg::islands::IntegerGaIslands>);
        break;
    case 10:
        fuzz::one<alg::islands::BinaryGaIslands>(framed, rest, fuzz::same_bytes<alg::islands::BinaryGaIslands>);
        break;
    case 11:
        fuzz::one<alg::islands::PermutationGaIslands>(framed, rest,
                                                      fuzz::same_bytes<alg::islands::PermutationGaIslands>);
        break;
    case 13: fuzz::one<alg::es::Es>(framed, rest, fuzz::same_bytes<alg::es::Es>); break;
    case 14: fuzz::one<alg::pso::Pso>(framed, rest, fuzz::same_bytes<alg::pso::Pso>); break;
    case 15: fuzz::one<alg::cmaes::Cmaes>(framed, rest, fuzz::same_bytes<alg::cmaes::Cmaes>); break;
    case 16: fuzz::one<alg::open_es::OpenEs>(framed, rest, fuzz::same_bytes<alg::open_es::OpenEs>); break;
    case 17:
        fuzz::one<quorlane::multi::RealNsga2>(framed, rest, fuzz::same_bytes<quorlane::multi::RealNsga2>, 3);
        break;
    case 18:
        fuzz::one<quorlane::multi::nsga3::RealNsga3>(framed, rest, fuzz::same_bytes<quorlane::multi::nsga3::RealNsga3>,
                                                     3);
        break;
    case 19:
        fuzz::one<quorlane::multi::moead::RealMoead>(framed, rest, fuzz::same_bytes<quorlane::multi::moead::RealMoead>,
                                                     3);
        break;
    case 20:
        fuzz::one<quorlane::multi::moead::RealDeMoead>(framed, rest,
                                                       fuzz::same_bytes<quorlane::multi::moead::RealDeMoead>, 3);
        break;
    case 21:
        fuzz::one<quorlane::multi::RealSpea2>(framed, rest, fuzz::same_bytes<quorlane::multi::RealSpea2>, 3);
        break;
    case 22:
        fuzz::one<quorlane::multi::RealSmsEmoa>(framed, rest, fuzz::same_bytes<quorlane::multi::RealSmsEmoa>, 3);
        break;
    case 23: fuzz::one<alg::ga::TreeGa>(framed, rest, fuzz::same_bytes<alg::ga::TreeGa>); break;
    case 24: fuzz::one<alg::islands::TreeGaIslands>(framed, rest, fuzz::same_bytes<alg::islands::TreeGaIslands>); break;
    case 25: fuzz::one<quorlane::multi::TreeNsga2>(framed, rest, fuzz::same_bytes<quorlane::multi::TreeNsga2>, 2); break;
    default:
        fuzz::one<alg::islands::AdaptiveRealGaIslands>(framed, rest,
                                                       fuzz::same_bytes<alg::islands::AdaptiveRealGaIslands>);
        break;
    }
    return 0;
}
