/*
 * Writes differential evolution mutants into a child genome. The rate sampler picks genes, each
 * becomes base plus f times the difference of two other genomes, and a value outside its bounds is
 * repaired with one further random draw. Genes not picked are left as the child already held them.
 * Draws depend on the values met, so changing their order changes every later result from the same
 * stream.
 */
#include "multi/moead/de_crossover.hpp"

#include <fmt/format.h>

#include "algorithm/nan_rules.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::multi::moead {

Result<DifferentialEvolutionCrossover> DifferentialEvolutionCrossover::create(double f, double cr, DeRepair repair) {
    // With both settings bad, the error reported is the one for f; the sampler is built only from
    // a rate that passed.
    if (Status ok = settings::check_above_0_at_most_2("de_f", f); !ok) return fail(std::move(ok).error());
    if (Status ok = settings::check_between_0_and_1("de_cr", cr); !ok) return fail(ok.error());
    return DifferentialEvolutionCrossover{f, cr, op::RateSampler::create(cr), repair};
}

void DifferentialEvolutionCrossover::crossover(StreamRng& rng, std::uint64_t n, MutantContext& context) const {
    // The sampler's walk draws a gene's selection before the visit, so each repair
    // draw lands right after the draw that chose its gene.
    cr_sampler.for_each_chosen(n, rng, [&](std::uint64_t i) { mutant_gene(context, rng, i); });
}

void DifferentialEvolutionCrossover::mutant_gene(MutantContext& context, StreamRng& rng, std::uint64_t i) const {
    QUORLANE_ENSURE(i < context.bounds.size() && i < context.base.size() && i < context.r2.size() &&
                        i < context.r3.size() && i < context.child.size(),
                    "a mutant gene lies within the genome");
    const double low = context.bounds[i].low, high = context.bounds[i].high;
    const double base = context.base[i];
    const double difference = context.r2[i] - context.r3[i];
    const double step = f * difference;
    const double v = base + step;
    // A NaN fails both comparisons and so goes to the repair as well.
    if (low <= v && v <= high) {
        context.child[i] = v;
        return;
    }
    context.child[i] = repaired(v, low, high, base, rng.next_f64(), repair);
}

double DifferentialEvolutionCrossover::repaired(double v, double low, double high, double base, double u,
                                                DeRepair repair) {
    // This mode ignores v and base and places the gene anew across the whole range.
    if (repair == DeRepair::Random) {
        const double width = high - low;
        const double offset = u * width;
        return algorithm::at_most_nan_to_ceiling(low + offset, high);
    }
    // Lands between base and the bound that was crossed: with high 1, base 0.8 and u 0.5 the gene
    // becomes 0.9.
    if (v > high) {
        const double width = high - base;
        const double offset = u * width;
        return algorithm::at_least_nan_to_floor(high - offset, low);
    }
    // Below the bound, or NaN.
    const double width = base - low;
    // With low 0, base 0.4 and u 0.25 the gene becomes 0.1.
    const double offset = u * width;
    return algorithm::at_most_nan_to_ceiling(low + offset, high);
}

}  // namespace quorlane::multi::moead
