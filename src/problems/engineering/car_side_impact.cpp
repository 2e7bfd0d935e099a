// Car side impact: the weight of a door and B-pillar design under the response-surface
// models of the side-impact test. Each response is a sum taken left to right.

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

// The order of the ten results is fixed, because evaluate pairs response i with limit i.
std::array<double, 10> CarSideImpact::responses(const double* x) {
    const double x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4], x6 = x[5], x7 = x[6];
    // Terms in the same variable, such as the two in x1 of the third response, stay apart: merging
    // them would change the rounding.
    return {
        1.16 - 0.3717 * x2 * x4 - 0.0092928 * x3,
        0.261 - 0.0159 * x1 * x2 - 0.06486 * x1 - 0.019 * x2 * x7 + 0.0144 * x3 * x5 + 0.0154464 * x6,
        0.214 + 0.00817 * x5 - 0.045195 * x1 - 0.0135168 * x1 + 0.03099 * x2 * x6 - 0.018 * x2 * x7 +
            0.007176 * x3 + 0.023232 * x3 - 0.00364 * x5 * x6 - 0.018 * x2 * x2,
        0.74 - 0.61 * x2 - 0.031296 * x3 - 0.031872 * x7 + 0.227 * x2 * x2,
        28.98 + 3.818 * x3 - 4.2 * x1 * x2 + 1.27296 * x6 - 2.68065 * x7,
        33.86 + 2.95 * x3 - 5.057 * x1 * x2 - 3.795 * x2 - 3.4431 * x7 + 1.45728,
        46.36 - 9.9 * x2 - 4.4505 * x1,
        4.72 - 0.5 * x4 - 0.19 * x2 * x3,
        10.58 - 0.674 * x1 * x2 - 0.67275 * x2,
        16.45 - 0.489 * x3 * x7 - 0.843 * x5 * x6,
    };
}

std::span<const Bound> CarSideImpact::ranges() {
    // Listed in the order x1 to x7. Static storage keeps the returned span valid after the call.
    static constexpr std::array<Bound, 7> r = {
        {{0.5, 1.5}, {0.45, 1.35}, {0.5, 1.5}, {0.5, 1.5}, {0.875, 2.625}, {0.4, 1.2}, {0.4, 1.2}}};
    return r;
}

Real CarSideImpact::bounds() { return per_gene_bounds(ranges()); }

double CarSideImpact::evaluate(const double* x, double* g) {
    static constexpr std::array<double, 10> limit = {1, 0.32, 0.32, 0.32, 32, 32, 32, 4, 9.9, 15.7};
    const std::array<double, 10> r = responses(x);
    // A positive g[i] is the amount by which a response exceeds its limit. With every variable at
    // 1, response 6 is 46.36 - 9.9 - 4.4505 = 32.0095, so g[6] is about 0.0095.
    for (std::size_t i = 0; i < 10; ++i) g[i] = r[i] - limit[i];
    return 1.98 + 4.9 * x[0] + 6.67 * x[1] + 6.98 * x[2] + 4.01 * x[3] + 1.78 * x[4] + 0.00001 * x[5] +
           2.73 * x[6];
}

// A stored point, not a computed one. Two limits are met with equality there up to rounding:
// response 6 reaches 32 and fixes x2 once x1 is 0.5, and response 7 reaches 4 and then fixes x4.
Optimum CarSideImpact::optimum() {
    return Optimum{23.585657980780084,
                   {{0.5, 1.2257323232323225, 0.5, 1.2071108585858576, 0.875, 0.8841891204880524, 0.4}},
                   false};
}

Citation CarSideImpact::citation() {
    return {"L. Gu, R. J. Yang, C. H. Tho, M. Makowski, O. Faruque and Y. Li (2001). Optimisation and robustness "
            "for crashworthiness of side impact. International Journal of Vehicle Design 26(4): 348-360.",
            "https://doi.org/10.1504/IJVD.2001.005210"};
}

// Generates the Member code for this problem in this source file, from the template definitions in
// member_impl.hpp.
template class Member<CarSideImpact>;

}  // namespace quorlane::problems::engineering
