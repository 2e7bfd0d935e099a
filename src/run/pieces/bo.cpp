/*
 * Translates the configured fantasy and acquisition into the algorithm's own values, with no state
 * kept between calls.
 */
#include "run/pieces/bo.hpp"

#include <variant>

namespace quorlane::run {

namespace bo = algorithm::bo;

std::optional<bo::Liar> liar_of(config::Fantasy fantasy) {
    // Without a default label, compilers that warn about unhandled enumerators can flag a new
    // fantasy here.
    switch (fantasy) {
    case config::Fantasy::LiarMin: return bo::Liar::Min;
    case config::Fantasy::LiarMean: return bo::Liar::Mean;
    case config::Fantasy::LiarMax: return bo::Liar::Max;
    case config::Fantasy::Believer: break;
    }
    return std::nullopt;
}

bo::Acquisition bo_acquisition(const config::Acquisition& given) {
    using Kind = bo::Acquisition::Kind;
    if (std::holds_alternative<config::acquisition::ExpectedImprovement>(given)) return {Kind::ExpectedImprovement, 0.0};
    if (const auto* pi = std::get_if<config::acquisition::ProbabilityOfImprovement>(&given))
        return {Kind::ProbabilityOfImprovement, pi->xi};
    if (const auto* ucb = std::get_if<config::acquisition::UpperConfidenceBound>(&given))
        return {Kind::UpperConfidenceBound, ucb->beta};
    // Reached by every alternative not tested above, so a new acquisition record without its own
    // branch would silently become LogExpectedImprovement.
    return {Kind::LogExpectedImprovement, 0.0};
}

}  // namespace quorlane::run
