#pragma once
// What the multi-objective algorithms share around their own survival. The core every
// state saves (GenerationCore) and the ask (every member before the first tell, the
// bred children after it), the told values and the rebuild of the best front over it
// (AskTellSteps), for MOEA/D as well. For the generational algorithms (NSGA-II,
// NSGA-III, SPEA2, SMS-EMOA), which breed in pairs: the variation settings they take,
// the state every one of them saves (Generation), the class that holds it with the
// getters they share (Generational), and the steps over that state (GenerationSteps):
// the checks they make alike, the first population, the breeding, the merge of parents
// and children and the keeping of the chosen members.
//
// The steps are a template over the genome kind G, its crossover C and mutation M only,
// compiled once per genome family (instances/generation.cpp); an algorithm hands them
// its parent choice and its survival type-erased, one indirect call per parent drawn.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "function_ref.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "multi/front.hpp"
#include "multi/moead/de_crossover.hpp"
#include "objective.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi {

// The variation settings as the algorithm receives them, defaults already applied.
template <class C, class M>
struct Variation {
    C crossover;
    M mutate;
    double crossover_rate = 0.9;
    double mutation_rate = 1.0;
    bool eliminate_duplicates = true;
};

// The variation state of the algorithms that breed through breed::breed (MOEA/D too):
// the genome kind, the operators and their rates, prepared once. G is the genome kind,
// C a crossover offering `cross(kind, child1, child2, rng)`, M a mutation offering
// `mutate(kind, child, rng)`.
template <class G, class C, class M>
struct Breeding {
    G genome;
    C crossover;
    M mutate;
    op::RateSampler crossover_sampler;  // decides per pair whether it is crossed
    op::RateSampler mutation_sampler;   // decides per child whether it is mutated
    bool eliminate_duplicates = true;

    friend bool operator==(const Breeding&, const Breeding&) = default;
};

// The position of one parent in the population, drawn from the stream given.
using ParentChoice = FunctionRef<std::uint64_t(StreamRng&)>;

// The saved fields of every multi-objective state that asks for and is told about one
// population, and its children, as a whole: what the ask, the tell and the rebuild of
// the front (AskTellSteps) run on. MOEA/D's state derives from it directly, the
// generational states through Generation.
template <class G, class C, class M>
struct GenerationCore {
    using Genome = typename G::Genome;
    using Member = quorlane::Individual<Genome, MultiFitness>;

    Breeding<G, C, M> breeding{};
    ObjectiveSenses senses{};
    std::uint64_t seed = 0;
    StreamRng rng{};
    std::vector<Member> population{};
    std::vector<Member> children{};
    std::vector<std::uint64_t> pending{};  // an open ask's positions in the list it handed out
    Front<Genome> front{};
    std::vector<Member> discarded{};  // the children the last survival left out, evaluated
    bool initialised = false;         // told at least once
    bool asked = false;
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::uint64_t last_improvement = 0;
};

// The saved fields every generational state holds: the core, and the population size
// and rates of breeding in pairs. An algorithm's state derives from it, adds its own
// fields and lists all of them in file order.
template <class G, class C, class M>
struct Generation : GenerationCore<G, C, M> {
    std::uint64_t population_size = 0;
    double crossover_rate = 0.0;
    double mutation_rate = 0.0;
};

// What every generational algorithm holds and offers alike: its saved state, as its
// only saved data, with thin getters over the shared fields, and the spare genome
// storage, which is not saved.
template <class S>
class Generational {
public:
    using State = S;
    using Genome = typename S::Genome;
    using Individual = typename S::Member;

    // What the multi-objective loop reads after each tell.
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    std::span<const Individual> population() const { return state_.population; }
    const Front<Genome>& front() const { return state_.front; }
    // The children of the last selection that did not survive, with their evaluations.
    std::span<const Individual> discarded() const { return state_.discarded; }

    const State& state() const { return state_; }
    // The state, field by field.
    std::size_t objective_count() const { return state_.senses.size(); }
    std::uint64_t population_size() const { return state_.population_size; }
    double crossover_rate() const { return state_.crossover_rate; }
    double mutation_rate() const { return state_.mutation_rate; }
    std::uint64_t seed() const { return state_.seed; }
    const StreamRng& rng() const { return state_.rng; }
    std::span<const std::uint64_t> pending() const { return state_.pending; }
    bool started() const { return state_.initialised; }
    bool asked() const { return state_.asked; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }

protected:
    explicit Generational(S&& state) : state_(std::move(state)) {}

    S state_;
    // Not saved; changes no result.
    std::vector<Genome> spare_genomes_;
};

// The ask, the tell and the front over the core fields alone, for any state that
// derives from GenerationCore.
template <class G, class C, class M>
struct AskTellSteps {
    using State = GenerationCore<G, C, M>;
    using Genome = typename G::Genome;
    using Member = typename State::Member;

    // Whether the next ask breeds: told at least once, and no ask open.
    static bool breeds(const State& state) { return state.initialised && !state.asked; }
    // Before the first tell, every member of the population; after it, the children
    // that carry no inherited evaluation. While a tell is outstanding, the same answer
    // again. Valid until the next tell.
    static core::Ask<Member> ask(State& state);
    static core::Ask<Member> answer(const State& state);
    // One evaluation per asked position, in order, stored with the member asked for;
    // after the first tell the generation advances before `survive` runs. TellWithoutAsk
    // and FitnessCount change nothing; the ask can then be told again.
    static Status tell(State& state, std::span<const MultiFitness> values, FunctionRef<void()> survive);

    // The best front rebuilt from the population's first non-dominated front, from its
    // first `count` members, or from the members of front rank 0; an improvement
    // on the old front sets the last improvement to the current generation.
    static void update_front_sorted(State& state);
    static void update_front_leading(State& state, std::uint64_t count);
    static void update_front_ranked(State& state, std::span<const std::uint64_t> ranks);
    // The same from the population's members at `positions`, a first front the
    // survival already knows (NSGA-III's), in that order.
    static void update_front_at(State& state, std::vector<std::uint64_t> positions);
};

// The steps of the generational algorithms: the ask, the tell and the front, and the
// checks, the first population, the breeding in pairs and the survival's bookkeeping.
template <class G, class C, class M>
struct GenerationSteps : AskTellSteps<G, C, M> {
    using State = Generation<G, C, M>;
    using Genome = typename G::Genome;
    using Member = typename State::Member;

    // A population size of 2 to 2^24 ("`algorithm` needs at least 2 individuals"
    // below 2) whose genome table stays within the storage limit.
    static Result<std::uint64_t> check_population_size(const std::optional<std::uint64_t>& size,
                                                       const char* algorithm, const G& genome);
    // After an algorithm's sizes, in order: the rates, then the initial genomes against
    // the population size n and the genome kind.
    static Status check_variation(std::uint64_t n, const G& genome, const Variation<C, M>& variation,
                                  std::span<const Genome> initial_genomes);

    // The settings fixed in `state`, the stream seeded with `seed` and the first
    // population drawn: the initial genomes (moved in), then random ones up to n.
    static void start(State& state, G&& genome, Variation<C, M>&& variation, const ObjectiveSenses& senses,
                      std::uint64_t n, std::uint64_t seed, std::vector<Genome>& initial_genomes);

    // `count` children bred from the population into `state.children` (breed::breed),
    // each parent drawn by `choose`.
    static void breed(State& state, std::uint64_t count, ParentChoice choose, std::vector<Genome>& spares);

    // Parents first, then children, moved into one list; both lists are left empty.
    static std::vector<Member> merge(State& state);
    // The merged members at `chosen` (each at most once) become the population in that
    // order, parents (below n_old) one generation older; the children not chosen are
    // the new discarded ones, the genomes of the others and of the last discarded
    // children go to `spares`.
    static void keep_chosen(State& state, std::vector<Member>& merged, std::uint64_t n_old,
                            std::span<const std::uint64_t> chosen, std::vector<Genome>& spares);
};

extern template struct AskTellSteps<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template struct AskTellSteps<Real, op::RealCrossover, op::RealMutation>;
extern template struct AskTellSteps<Real, moead::DifferentialEvolutionCrossover, op::RealMutation>;
extern template struct AskTellSteps<Binary, op::ListCrossover, op::BitFlip>;
extern template struct AskTellSteps<Integer, op::ListCrossover, op::UniformMutation>;
extern template struct AskTellSteps<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;
extern template struct GenerationSteps<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template struct GenerationSteps<Real, op::RealCrossover, op::RealMutation>;
extern template struct GenerationSteps<Binary, op::ListCrossover, op::BitFlip>;
extern template struct GenerationSteps<Integer, op::ListCrossover, op::UniformMutation>;
extern template struct GenerationSteps<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi
