// The two-objective MW problems: worked values, the construction check, the distance
// functions at their zeros, and the exact zeros of constraints stated as h >= 0.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "multi/problems/mw.hpp"

namespace quorlane::multi::problems::mw_test {
namespace {

using namespace test_support;

// x_i = i / n for i >= 1, where every term of g2 is 0 (MW2, MW10).
std::vector<double> on_front(double x0, std::size_t n) {
    // x[0] is written without a check, so n must be at least 1.
    std::vector<double> x(n);
    x[0] = x0;
    for (std::size_t i = 1; i < n; ++i) x[i] = static_cast<double>(i) / static_cast<double>(n);
    return x;
}

// One hand-worked case. make is a factory, so each problem is built only when the loop reaches its
// case.
struct Worked {
    const char* label;
    std::function<std::unique_ptr<RealProblem<2>>()> make;
    std::vector<double> x;
    Point2 f;
    // Expected constraint values, compared from the first on. A shorter or empty list leaves the
    // rest unchecked, but it must never be longer than the problem's constraint count.
    std::vector<double> values;
    double violation;
    // Zero asks for exact objectives and violation, and for the right sign on zero constraint
    // values.
    double tol;
};

TEST(Mw, WorkedValues) {
    // 0.84 * -0.44 = -0.3696, the rounded value in the MW11 case below.
    const double mw11_c4 = (2.07 - 0.23 - 1.0) * (0.63 - 0.07 - 1.0);  // D1 D2 at (1, 1)
    const double s = std::sin((0.7 * std::sqrt(2.0) - std::sqrt(2.0) * 0.3) * 3 * M_PI);
    // With f = (0.3, 0.7) the sine is about -0.814, its eighth power about 0.194, and so h is
    // about 0.097. The problem reports -h, negative when feasible.
    const double mw2_h = std::pow(s, 8) * 0.5;  // (1 - f1) - f2 is exactly 0
    const Worked cases[] = {
        {"MW2 on its front", [] { return std::make_unique<Mw2>(Mw2::create(5)); }, on_front(0.3, 5), {0.3, 0.7},
         {-mw2_h}, 0.0, 0.0},
        // f1 = f2 = 1/2: the sine's argument and (1 - f1) - f2 are exact zeros, h = 0.
        {"MW2 at h = 0", [] { return std::make_unique<Mw2>(Mw2::create(5)); }, on_front(0.5, 5), {0.5, 0.5}, {-0.0},
         0.0, 0.0},
        {"MW10", [] { return std::make_unique<Mw10>(Mw10::create(3)); }, {0.5, 1.0 / 3, 2.0 / 3}, {0.125, 0.984375},
         {-0.848876953125, 0.753662109375, 0.0}, 0.753662109375, 0.0},
        {"MW11 at (1, 1)", [] { return std::make_unique<Mw11>(Mw11::create(3)); }, {1, 0.75, 0.9375}, {1, 1},
         {-0.0, -6.875, -0.0, -0.3696}, 0.0, 1e-4},
        {"MW11 infeasible", [] { return std::make_unique<Mw11>(Mw11::create(3)); }, {0.5, 1, 0.75},
         {0.5, std::sqrt(1.75)}, {}, 0.057768, 1e-6},
        {"MW13", [] { return std::make_unique<Mw13>(Mw13::create(3)); }, {0, 1.0 / 3, 2.0 / 3}, {0, 4}, {0.0, -0.0},
         0.0, 0.0},
        {"MW9 at zeros", [] { return std::make_unique<Mw9>(Mw9::create(3)); }, {0, 0, 0}, {0, 2.98729}, {2.17204},
         2.17204, 1e-5},
        {"MW12 at zeros", [] { return std::make_unique<Mw12>(Mw12::create(3)); }, {0, 0, 0}, {0, 2.53920}, {},
         1.08582, 1e-5},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(c.label);
        const auto p = c.make();
        const auto f = eval(*p, c.x);
        // Any nonzero tol widens the objectives to 1e-5, because several expected points are
        // written with only five decimals.
        expect_near(f.values, c.f, c.tol == 0.0 ? 0.0 : 1e-5);
        EXPECT_NEAR(f.violation, c.violation, c.tol);
        const auto values = p->constraints(c.x).inequalities;
        EXPECT_EQ(values.size(), p->constraint_count());
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            // Even an exact case allows 1e-15 on a nonzero value, since the last bits of sin and
            // pow results may depend on the order of operations.
            EXPECT_NEAR(values[k], c.values[k], c.tol == 0.0 && c.values[k] != 0.0 ? 1e-15 : c.tol) << k;
            // 0.0 and -0.0 compare equal, so the check above cannot tell them apart; signbit can.
            // MW13 expects one of each.
            if (c.values[k] == 0.0 && c.tol == 0.0) {
                EXPECT_EQ(std::signbit(values[k]), std::signbit(c.values[k])) << k;
            }
        }
    }
    // The table's MW11 case has a nonzero tol and so skips the sign check; the negative zeros are
    // checked here, and the fourth value much more tightly.
    const auto at_one = Mw11::create(3).constraints(std::vector<double>{1, 0.75, 0.9375}).inequalities;
    EXPECT_TRUE(std::signbit(at_one[0]) && std::signbit(at_one[2]));
    EXPECT_NEAR(at_one[3], mw11_c4, 1e-15);
    // The infeasible case lists no values in the table. Only the third constraint is broken, so
    // its 0.057768 is the whole violation.
    const auto infeasible = Mw11::create(3).constraints(std::vector<double>{0.5, 1, 0.75}).inequalities;
    EXPECT_NEAR(infeasible[2], 0.057768, 1e-6);
    for (std::size_t k : {0u, 1u, 3u}) EXPECT_LE(infeasible[k], 0.0);
}

TEST(Mw, ConstraintCountsBoundsAndChecks) {
    // A lambda fills the vector because unique_ptr cannot be copied out of an initializer list.
    // The order matters: the two arrays below are read by the same index.
    const std::vector<std::unique_ptr<RealProblem<2>>> all = [] {
        std::vector<std::unique_ptr<RealProblem<2>>> v;
        v.push_back(std::make_unique<Mw1>(Mw1::create(3)));
        v.push_back(std::make_unique<Mw2>(Mw2::create(3)));
        v.push_back(std::make_unique<Mw3>(Mw3::create(3)));
        v.push_back(std::make_unique<Mw5>(Mw5::create(3)));
        v.push_back(std::make_unique<Mw6>(Mw6::create(3)));
        v.push_back(std::make_unique<Mw7>(Mw7::create(3)));
        v.push_back(std::make_unique<Mw9>(Mw9::create(3)));
        v.push_back(std::make_unique<Mw10>(Mw10::create(3)));
        v.push_back(std::make_unique<Mw11>(Mw11::create(3)));
        v.push_back(std::make_unique<Mw12>(Mw12::create(3)));
        v.push_back(std::make_unique<Mw13>(Mw13::create(3)));
        return v;
    }();
    const std::uint64_t counts[] = {1, 1, 2, 3, 1, 2, 1, 3, 4, 2, 2};
    // Upper bounds of the distance genes. The entries other than 1 belong to MW6 (1.1), MW11 (√2)
    // and MW13 (1.5).
    const double highs[] = {1, 1, 1, 1, 1.1, 1, 1, 1, std::sqrt(2.0), 1, 1.5};
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i]->name());
        EXPECT_EQ(all[i]->constraint_count(), counts[i]);
        const Real bounds = all[i]->bounds();
        EXPECT_EQ(bounds.len(), 3u);
        EXPECT_EQ(bounds.bounds()[2].high, highs[i]);
        EXPECT_EQ(bounds.bounds()[0].low, 0.0);
        // NaN is tried in the position gene and then in the last distance gene, so neither can
        // slip through into a fitness that looks valid.
        expect_invalid(eval(*all[i], {std::nan(""), 0.5, 0.5}));
        expect_invalid(eval(*all[i], {0.5, 0.5, std::nan("")}));
        EXPECT_TRUE(all[i]->reference().find("(2019). Evolutionary constrained multiobjective optimization") !=
                    std::string_view::npos);
        EXPECT_EQ(all[i]->reference_url(), "https://doi.org/10.1109/TEVC.2019.2896967");
    }
    // Two variables for two objectives is the boundary that must be refused; 3, used above, is the
    // smallest size accepted.
    try {
        (void)Mw7::create(2);
        FAIL() << "two variables were accepted";
    } catch (const InternalFailure& e) {
        EXPECT_NE(std::string(e.what()).find("MW7 needs more variables than objectives"), std::string::npos);
    }
}

TEST(Mw, DistanceFunctions) {
    // g2 vanishes at x_i = i / n; g3 at x_i = 1 - (x_(i-1) - 1/2)^2; g1 with k = n - 2 = 1
    // at x_i = 1/2 + i / (2n).
    const std::size_t n = 3;
    // The leading 0.7 has no effect, as g2 sums from gene 1 on. A result of exactly 1 means that
    // every term is exactly zero.
    EXPECT_EQ(mw::g2(on_front(0.7, n), 2), 1.0);
    // Gene by gene: 1 - (0.5 - 0.5)² = 1, then 1 - (1 - 0.5)² = 0.75.
    EXPECT_EQ(mw::g3(std::vector<double>{0.5, 1.0, 0.75}, 2), 1.0);
    EXPECT_EQ(mw::g1(std::vector<double>{0.0, 0.5 + 1.0 / 6, 0.5 + 2.0 / 6}, 2), 1.0);
    // Independent sums at other genes.
    const std::vector<double> x = {0.2, 0.9, 0.1, 0.6};
    double g1 = 1.0, g2 = 1.0, g3 = 1.0;
    // The sums start at gene 1 because gene 0 is the position; only g3 reads gene 0, through x[i -
    // 1].
    for (std::size_t i = 1; i < x.size(); ++i) {
        // Four genes and two objectives give the power 2, hence the plain square. For i = 1, z1 =
        // 0.81 - 0.5 - 0.125 = 0.185.
        const double z1 = (x[i] * x[i] - 0.5) - i / 8.0;
        g1 += 1.0 - std::exp(-10.0 * z1 * z1);
        const double z2 = 1.0 - std::exp(-10.0 * (x[i] - i / 4.0) * (x[i] - i / 4.0));
        g2 += 0.1 / 4 * z2 * z2 + 1.5 - 1.5 * std::cos(2 * M_PI * z2);
        // For i = 1, d = 0.09 + 0.9 - 1 = -0.01, which adds 0.0002 to g3.
        const double d = (x[i - 1] - 0.5) * (x[i - 1] - 0.5) + x[i] - 1.0;
        g3 += 2 * d * d;
    }
    EXPECT_NEAR(mw::g1(x, 2), g1, 1e-14);
    EXPECT_NEAR(mw::g2(x, 2), g2, 1e-14);
    EXPECT_NEAR(mw::g3(x, 2), g3, 1e-14);
    // An exponent of 0 gives 1, and an odd power keeps the sign of a negative base.
    EXPECT_EQ(mw::integer_power(0.5, 0), 1.0);
    EXPECT_EQ(mw::integer_power(-2.0, 7), -128.0);
}

}  // namespace
}  // namespace quorlane::multi::problems
