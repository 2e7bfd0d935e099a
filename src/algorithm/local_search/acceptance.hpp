#pragma once
// The acceptance rules of local search (improving, not worse, simulated annealing
// with geometric cooling after S. Kirkpatrick, C. D. Gelatt and M. P. Vecchi,
// Science 220, 1983; tabu search after F. Glover, ORSA Journal on Computing 1, 1989)
// and the not-worse comparison they share; every strict comparison is `fitness_before`.

#include <cstdint>

#include "error.hpp"
#include "fitness.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::local_search {

struct Acceptance {
    enum class Kind : std::uint8_t { Improving, NotWorse, Annealing, Tabu };
    Kind kind = Kind::NotWorse;
    double initial_temperature = 0.0, cooling = 0.0;  // Annealing
    std::uint64_t tenure = 0;                         // Tabu

    // Only the rule's own parameters are kept.
    template <class Archive>
    void fields(Archive& ar) {
        ar(kind);
        if (kind == Kind::Annealing) ar(initial_temperature, cooling);
        else if (kind == Kind::Tabu) ar(tenure);
    }

    // InvalidSetting under "tenure", "initial_temperature" or "cooling".
    static Status check(const Acceptance& acceptance);
    // Whether the current point c moves to the candidate x under rules other than
    // tabu. Annealing draws one value from `rng` only when it must weigh a loss.
    static bool accepts(const Acceptance& acceptance, const Fitness& c, const Fitness& x, bool minimize,
                        double temperature, StreamRng& rng);
};
constexpr Acceptance::Kind saved_last(Acceptance::Kind) { return Acceptance::Kind::Tabu; }

// x has the smaller violation, or the same violation and a value no worse: y does not
// come before x in the fitness order. NaN values are settled by the caller.
bool not_worse(const Fitness& x, const Fitness& y, bool minimize);

}  // namespace quorlane::algorithm::local_search
