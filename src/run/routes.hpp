#pragma once
// The routes of a run, one per genome kind and, for real genomes, one per
// algorithm. Each route unit includes only its own algorithm; a route builds the
// algorithm's settings with its settings reader (run/<algorithm>.hpp), checks them
// with the algorithm's validating constructor and drives it (run_single,
// run/any_algorithm.hpp, for a single objective). A
// genome that could not be built arrives as its message.

#include <expected>
#include <string>

#include "config/algorithm.hpp"
#include "config/genome.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "run/hooks.hpp"
#include "run/record.hpp"
#include "run/request.hpp"

namespace quorlane::run {

template <class G>
using Genome = std::expected<G, std::string>;

// The branch of each genome kind: the route of the algorithm's "type".
Finished run_real(Genome<Real> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks);
Finished run_permutation(Genome<Permutation> genome, const config::Algorithm& algorithm, const Request& request,
                         Hooks& hooks);
Finished run_binary(Genome<Binary> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks);
Finished run_integer(Genome<Integer> genome, const config::Algorithm& algorithm, const Request& request,
                     Hooks& hooks);
Finished run_adaptive_real(Genome<AdaptiveReal> genome, const config::Algorithm& algorithm, const Request& request,
                           Hooks& hooks);
// The branch of a "network" genome: NEAT only.
Finished run_network(const config::genome::Network& genome, const config::Algorithm& algorithm,
                     const Request& request, Hooks& hooks);
// The branch of a "gp" genome: the genetic algorithm, its islands or NSGA-II (run/trees.cpp).
Finished run_tree(const config::Gp& genome, const config::Algorithm& algorithm, const Request& request,
                  Hooks& hooks);

// The refusal of an algorithm that takes no list genome.
const char* needs_other_genome(const config::Algorithm& algorithm);

// NSGA-II, the route of every genome kind (run/nsga2.cpp).
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Integer& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Binary& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga2(const config::algorithm::Nsga2& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga2(const config::algorithm::Nsga2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks);
// NSGA-III, the route of every genome kind (run/nsga3.cpp).
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Integer& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Binary& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga3(const config::algorithm::Nsga3& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks);
Finished run_nsga3(const config::algorithm::Nsga3& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks);

// MOEA/D, the route of every genome kind (run/moead.cpp), and of real genomes with
// the differential-evolution crossover.
Finished run_moead(const config::algorithm::Moead& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_moead(const config::algorithm::Moead& settings, const Integer& genome, const Request& request,
                   Hooks& hooks);
Finished run_moead(const config::algorithm::Moead& settings, const Binary& genome, const Request& request,
                   Hooks& hooks);
Finished run_moead(const config::algorithm::Moead& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks);
Finished run_moead(const config::algorithm::Moead& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks);
Finished run_moead_de(const config::algorithm::Moead& settings, const Real& genome, const Request& request,
                      Hooks& hooks);

// SPEA2 and SMS-EMOA, the routes of every genome kind (run/spea2.cpp, run/sms_emoa.cpp).
Finished run_spea2(const config::algorithm::Spea2& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_spea2(const config::algorithm::Spea2& settings, const Integer& genome, const Request& request,
                   Hooks& hooks);
Finished run_spea2(const config::algorithm::Spea2& settings, const Binary& genome, const Request& request,
                   Hooks& hooks);
Finished run_spea2(const config::algorithm::Spea2& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks);
Finished run_spea2(const config::algorithm::Spea2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks);
Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Real& genome, const Request& request,
                      Hooks& hooks);
Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Integer& genome, const Request& request,
                      Hooks& hooks);
Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Binary& genome, const Request& request,
                      Hooks& hooks);
Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Permutation& genome, const Request& request,
                      Hooks& hooks);
Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const AdaptiveReal& genome, const Request& request,
                      Hooks& hooks);

// The routes of real genomes.
Finished run_real_ga(const config::Ga& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_de(const config::De& settings, const Real& genome, const Request& request, Hooks& hooks);
// Differential-evolution islands when every record is "de", genetic algorithms
// otherwise.
Finished run_real_islands(const config::algorithm::Islands& settings, const Real& genome, const Request& request,
                          Hooks& hooks);
Finished run_es(const config::algorithm::Es& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_cmaes(const config::algorithm::Cmaes& settings, const Real& genome, const Request& request,
                   Hooks& hooks);
Finished run_pso(const config::algorithm::Pso& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_lbfgsb(const config::algorithm::Lbfgsb& settings, const Real& genome, const Request& request,
                    Hooks& hooks);
Finished run_nelder_mead(const config::algorithm::NelderMead& settings, const Real& genome, const Request& request,
                         Hooks& hooks);
Finished run_local_search(const config::algorithm::LocalSearch& settings, const Real& genome, const Request& request,
                          Hooks& hooks);
Finished run_first_order(const config::algorithm::FirstOrder& settings, const Real& genome, const Request& request,
                         Hooks& hooks);
Finished run_mma(const config::algorithm::Mma& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_continuation(const config::algorithm::Continuation& settings, const Real& genome, const Request& request,
                          Hooks& hooks);
Finished run_open_es(const config::algorithm::OpenEs& settings, const Real& genome, const Request& request,
                     Hooks& hooks);
Finished run_bo(const config::Bo& settings, const Real& genome, const Request& request, Hooks& hooks);
Finished run_integer_bo(const config::Bo& settings, const Integer& genome, const Request& request, Hooks& hooks);

}  // namespace quorlane::run
