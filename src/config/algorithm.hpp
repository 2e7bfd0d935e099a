#pragma once
// The algorithm of a run ("algorithm"): one of twenty kinds, chosen by "type", with its
// settings record. An island model and a staged run hold further algorithms.

#include <variant>

#include "config/bo.hpp"
#include "config/cmaes.hpp"
#include "config/de.hpp"
#include "config/es.hpp"
#include "config/ga.hpp"
#include "config/gradient.hpp"
#include "config/islands.hpp"
#include "config/local.hpp"
#include "config/multi.hpp"
#include "config/neat.hpp"
#include "config/pso.hpp"

namespace quorlane::config {

// Kinds in the order of their tags ("type"), as the table of config/algorithm_kinds.hpp
// lists them: a new alternative is a row there too.
struct Algorithm
    : std::variant<Ga, Neat, De, algorithm::Es, algorithm::Islands, algorithm::Cmaes, algorithm::Pso,
                   algorithm::OpenEs, algorithm::LocalSearch, algorithm::FirstOrder, Bo, algorithm::NelderMead,
                   algorithm::Mma, algorithm::Lbfgsb, algorithm::Continuation, algorithm::Nsga2, algorithm::Nsga3,
                   algorithm::Spea2, algorithm::Moead, algorithm::SmsEmoa> {
    using variant::variant;
};

namespace algorithm {
bool operator==(const Islands& a, const Islands& b);
bool operator==(const Continuation& a, const Continuation& b);
}  // namespace algorithm

}  // namespace quorlane::config
