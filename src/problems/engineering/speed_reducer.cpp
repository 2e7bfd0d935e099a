// The speed reducer (gear box): face width, module, number of pinion teeth, shaft
// lengths and diameters. The teeth are whole: every formula uses the design vector,
// whose third value is the third gene rounded.

#include <cmath>

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

std::array<double, 7> SpeedReducer::design(const double* x) {
    return {x[0], x[1], round_half_away(x[2]), x[3], x[4], x[5], x[6]};
}

std::span<const Bound> SpeedReducer::ranges() {
    static constexpr std::array<Bound, 7> r = {
        {{2.6, 3.6}, {0.7, 0.8}, {17, 28}, {7.3, 8.3}, {7.8, 8.3}, {2.9, 3.9}, {5, 5.5}}};
    return r;
}

double SpeedReducer::evaluate(const double* x, double* g) {
    const std::array<double, 7> v = design(x);
    const double b = v[0], m = v[1], z = v[2], l1 = v[3], l2 = v[4], d1 = v[5], d2 = v[6];
    const double u1 = 745 * l1 / (m * z);
    const double u2 = 745 * l2 / (m * z);
    g[0] = 27 / (b * m * m * z) - 1;
    g[1] = 397.5 / (b * m * m * z * z) - 1;
    g[2] = 1.93 * cube(l1) / (fourth(d1) * (m * z)) - 1;
    g[3] = 1.93 * cube(l2) / (fourth(d2) * (m * z)) - 1;
    g[4] = std::sqrt(u1 * u1 + 16900000) / (110 * cube(d1)) - 1;
    g[5] = std::sqrt(u2 * u2 + 157500000) / (85 * cube(d2)) - 1;
    g[6] = m * z / 40 - 1;
    g[7] = 5 * m / b - 1;
    g[8] = b / (12 * m) - 1;
    g[9] = (1.5 * d1 + 1.9) / l1 - 1;
    g[10] = (1.1 * d2 + 1.9) / l2 - 1;
    return 7.4777 * (cube(d2) + cube(d1)) +
           (0.7854 * b * m * m * (3.3333 * z * z + 14.9334 * z - 43.0934) - 1.508 * b * (d2 * d2 + d1 * d1)) +
           0.7854 * (l1 * d1 * d1 + l2 * d2 * d2);
}

// The literature's value, kept as published: the objective at the published point
// (rounded to six decimals) is a little lower, and that point is not quite feasible.
Optimum SpeedReducer::optimum() {
    return Optimum{2996.348165, {{3.5, 0.7, 17, 7.3, 7.8, 3.350214, 5.286683}}, false};
}

Citation SpeedReducer::citation() {
    return {"J. Golinski (1970). Optimal synthesis problems solved by means of nonlinear programming and random "
            "methods. Journal of Mechanisms 5(3): 287-309, where the problem is first posed. Also J. Golinski "
            "(1973). An adaptive optimization system applied to machine synthesis. Mechanism and Machine Theory "
            "8(4): 419-436.",
            "https://doi.org/10.1016/0022-2569(70)90064-9"};
}

template class Member<SpeedReducer>;

}  // namespace quorlane::problems::engineering
