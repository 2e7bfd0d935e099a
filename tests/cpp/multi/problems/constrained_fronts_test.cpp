// Identities every front sample of the constrained DTLZ, DTLZ8/9 and DC-DTLZ problems
// must meet, over problem x objectives x requested size: each point passes its
// problem's own constraint test, no point dominates another, C3 points lie on a
// constraint boundary, DTLZ9 points on its quarter circle. DC points are turned back
// into genomes and evaluated.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multi/problems/cdtlz.hpp"
#include "multi/problems/dcdtlz.hpp"
#include "multi/problems/dtlz_constrained.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::constrained_fronts_test {
namespace {

using namespace test_support;

// Runs one set of identity checks over many front samplers. For a given number of objectives, a
// list pairs each problem with a function that tests a single front point, restating the
// constraints directly in objective space. One driver then samples each problem at several sizes
// and applies the size rule, the dominance test, the point check and the ideal and nadir bounds.
// The DC problems take a longer path: a point is first inverted into a genome, which the problem
// then evaluates.
constexpr double eps = 1e-12;

// Owns its problem, so a subject can be moved but not copied. A check may keep a raw pointer to
// that problem; this stays valid when the subject moves, because the problem itself stays where it
// is on the heap.
template <std::size_t M>
struct Subject {
    std::string label;
    std::unique_ptr<RealProblem<M>> problem;
    // Checks one point; the sample size rule: exact (M = 2, DTLZ9) or at least n.
    std::function<void(const Point<M>&)> check;
    bool exact = false;
};

template <std::size_t M>
double sum_sq(const Point<M>& f) {
    double s = 0;
    for (double v : f) s += v * v;
    return s;
}

template <std::size_t M>
double dist_sq(const Point<M>& f, const Point<M>& c) {
    double s = 0;
    for (std::size_t i = 0; i < M; ++i) s += (f[i] - c[i]) * (f[i] - c[i]);
    return s;
}

// The position genes of a front point (g = 0), from the partial sums of the objectives:
// DTLZ1 has f_1 + .. + f_(M-k) = 0.5 x_1 .. x_k, DTLZ3 has f_1^2 + .. + f_(M-k)^2 =
// (cos(x_1 pi/2) .. cos(x_k pi/2))^2.
template <std::size_t M>
std::vector<double> dc_genome(DcBase base, const Point<M>& f, std::size_t variables) {
    // The first M - 1 genes are overwritten below; the rest stay at 0.5, the value at which g is
    // 0.
    std::vector<double> x(variables, 0.5);
    // The partial result before any gene is applied: the full sum 0.5 for DTLZ1, the full radius 1
    // for DTLZ3. Each step divides by the previous result to isolate one gene. For DTLZ1 and f =
    // (0.1, 0.1, 0.3), 0.2 / 0.5 gives x1 = 0.4, then 0.1 / 0.2 gives x2 = 0.5.
    double previous = base == DcBase::Dtlz1 ? 0.5 : 1.0;
    for (std::size_t k = 1; k < M; ++k) {
        double part = 0;
        for (std::size_t i = 0; i < M - k; ++i) part += base == DcBase::Dtlz1 ? f[i] : f[i] * f[i];
        if (base == DcBase::Dtlz3) part = std::sqrt(part);
        double v = 0;
        // Once the running product is 0, the remaining genes no longer affect the objectives, so 0
        // serves as well as any value and the division 0 / 0 is avoided.
        if (previous > 0) {
            // Rounding may lift the ratio just above 1, where acos would return NaN.
            const double ratio = std::clamp(part / previous, 0.0, 1.0);
            v = base == DcBase::Dtlz1 ? ratio : std::acos(ratio) / (M_PI / 2);
        }
        x[k - 1] = std::clamp(v, 0.0, 1.0);
        previous = part;
    }
    return x;
}

template <std::size_t M>
std::vector<Subject<M>> subjects() {
    std::vector<Subject<M>> out;
    const double cm = 1 / std::sqrt(static_cast<double>(M));
    out.push_back({"C1-DTLZ1", std::make_unique<cdtlz::C1Dtlz1<M>>(cdtlz::C1Dtlz1<M>::create(M + 4)),
                   [](const Point<M>& f) {
                       double twice = 0;
                       for (std::size_t i = 0; i + 1 < M; ++i) twice += 2 * f[i];
                       EXPECT_LE(f[M - 1] / 0.6 + twice - 1, eps);
                   }});
    const double r3 = M == 5 ? 12.5 : 9.0;
    // The product is positive only when the squared radius lies strictly between 16 and r3^2, the
    // forbidden band. A point on the unit sphere with r3 = 9 gives 15 * -80, well on the feasible
    // side.
    out.push_back({"C1-DTLZ3", std::make_unique<cdtlz::C1Dtlz3<M>>(cdtlz::C1Dtlz3<M>::with_radius(M + 9, r3)),
                   [r3](const Point<M>& f) { EXPECT_LE((16 - sum_sq<M>(f)) * (sum_sq<M>(f) - r3 * r3), eps); }});
    const double r2 = cdtlz::C2Dtlz2<M>::default_radius;
    out.push_back({"C2-DTLZ2", std::make_unique<cdtlz::C2Dtlz2<M>>(cdtlz::C2Dtlz2<M>::create(M + 9)),
                   [r2, cm](const Point<M>& f) {
                       // A point needs to be close to just one of the M corners or the centre, so
                       // the smallest distance decides.
                       double nearest = dist_sq<M>(f, filled<M>(cm));
                       for (std::size_t i = 0; i < M; ++i) {
                           Point<M> corner{};
                           corner[i] = 1;
                           nearest = std::min(nearest, dist_sq<M>(f, corner));
                       }
                       EXPECT_LE(nearest, r2 * r2 + eps);
                       EXPECT_NEAR(sum_sq<M>(f), 1.0, eps);
                   }});
    out.push_back({"convex C2-DTLZ2",
                   std::make_unique<cdtlz::ConvexC2Dtlz2<M>>(cdtlz::ConvexC2Dtlz2<M>::with_radius(M + 9, 0.225)),
                   [](const Point<M>& f) {
                       // The mean gives the closest point on the line of equal coordinates, so
                       // this measures the distance to that whole line. For the corner (1, 0, 0)
                       // the mean is 1/3 and the squared distance 2/3.
                       double mean = 0;
                       for (double v : f) mean += v / M;
                       EXPECT_GE(dist_sq<M>(f, filled<M>(mean)), 0.225 * 0.225 - eps);
                   }});
    out.push_back({"C3-DTLZ1", std::make_unique<cdtlz::C3Dtlz1<M>>(cdtlz::C3Dtlz1<M>::create(M + 4)),
                   [](const Point<M>& f) {
                       double total = 0;
                       for (double v : f) total += v;
                       // The minimum over the constraints has to be exactly zero: a negative value
                       // would be infeasible, a positive one would lie off the boundary. For
                       // (0.25, 0.25, 0.25) each term is 0.75 + 0.25 - 1 = 0.
                       double tightest = INFINITY;
                       for (double v : f) tightest = std::min(tightest, total + v - 1);
                       EXPECT_NEAR(tightest, 0.0, eps) << "feasible, one constraint active";
                   }});
    out.push_back({"C3-DTLZ4", std::make_unique<cdtlz::C3Dtlz4<M>>(cdtlz::C3Dtlz4<M>::create(M + 4)),
                   [](const Point<M>& f) {
                       // The same test with squares: for (2, 0, 0) the first term is 4 - 3 - 1 = 0
                       // and the others are 3, so the first constraint is the active one.
                       double tightest = INFINITY;
                       for (double v : f) tightest = std::min(tightest, sum_sq<M>(f) - 0.75 * v * v - 1);
                       EXPECT_NEAR(tightest, 0.0, eps) << "feasible, one constraint active";
                   }});
    // The pair constraint needs two objectives besides the last one, so DTLZ8 is left out for M =
    // 2.
    if constexpr (M >= 3) {
        out.push_back({"DTLZ8",
                       std::make_unique<dtlz_constrained::Dtlz8<M>>(dtlz_constrained::Dtlz8<M>::create(10 * M)),
                       [](const Point<M>& f) {
                           std::vector<double> first(f.begin(), f.end() - 1);
                           // Sorting puts the two smallest values first. Their sum is the tightest
                           // of the pair constraints, so one comparison covers them all.
                           std::sort(first.begin(), first.end());
                           for (double v : first) EXPECT_LE((1 - f[M - 1]) - 4 * v, eps);
                           EXPECT_LE((1 - 2 * f[M - 1]) - (first[0] + first[1]), eps);
                       }});
    }
    out.push_back({"DTLZ9", std::make_unique<dtlz_constrained::Dtlz9<M>>(dtlz_constrained::Dtlz9<M>::create(10 * M)),
                   [](const Point<M>& f) {
                       for (std::size_t i = 1; i + 1 < M; ++i) EXPECT_EQ(f[i], f[0]);
                       EXPECT_NEAR(f[0] * f[0] + f[M - 1] * f[M - 1], 1.0, 1e-15);
                   },
                   true});
    for (DcFamily family : {DcFamily::Dc1, DcFamily::Dc2, DcFamily::Dc3}) {
        for (DcBase base : {DcBase::Dtlz1, DcBase::Dtlz3}) {
            const std::size_t n = base == DcBase::Dtlz1 ? M + 4 : M + 9;
            const double b = family == DcFamily::Dc2 && base == DcBase::Dtlz1 ? 0.9 : 0.5;
            auto problem =
                std::make_unique<dcdtlz::DcDtlz<M>>(dcdtlz::DcDtlz<M>::create("DC", base, family, n, 3.0, b));
            // Taken before the move below empties the local pointer. The label is copied out at
            // this stage for the same reason.
            const auto* raw = problem.get();
            std::string label(problem->name());
            // The tolerances are looser than eps because the inversion loses digits: near 1, acos
            // turns a ratio error of 1e-16 into an angle error of about 1e-8.
            out.push_back({label, std::move(problem), [raw, base, n](const Point<M>& f) {
                               const auto x = dc_genome<M>(base, f, n);
                               const auto got = raw->evaluate(x);
                               EXPECT_LE(got.violation, 1e-6);
                               expect_near<M>(got.values, f, 1e-7);
                           }});
        }
    }
    for (auto& s : out) s.exact = s.exact || M == 2;
    return out;
}

template <std::size_t M>
void check_all() {
    for (const auto& s : subjects<M>()) {
        for (std::uint64_t n : {0u, 1u, 2u, 10u, 100u}) {
            SCOPED_TRACE(testing::Message() << s.label << ", M = " << M << ", n = " << n);
            const auto sample = front_of(*s.problem, n);
            // With three or more objectives a sampler may return more points than requested, so
            // only a lower bound is checked there.
            if (s.exact) {
                EXPECT_EQ(sample.size(), n);
            } else {
                EXPECT_GE(sample.size(), n);
            }
            // The lower bound alone would accept any sample for n = 0, so emptiness is required
            // separately.
            if (n == 0) {
                EXPECT_TRUE(sample.empty());
            }
            EXPECT_TRUE(mutually_nondominated<M>(sample));
            for (const auto& p : sample) s.check(p);
            // The ideal and nadir points bound the sample.
            const auto ideal = s.problem->ideal_point();
            const auto nadir = s.problem->nadir_point();
            // Stops the run for this M if either point is missing, since both are dereferenced
            // below.
            ASSERT_TRUE(ideal && nadir);
            for (const auto& p : sample) {
                for (std::size_t i = 0; i < M; ++i) {
                    EXPECT_GE(p[i], (*ideal)[i] - eps);
                    EXPECT_LE(p[i], (*nadir)[i] + eps);
                }
            }
        }
    }
}

TEST(ConstrainedFronts, Identities2) { check_all<2>(); }
TEST(ConstrainedFronts, Identities3) { check_all<3>(); }
TEST(ConstrainedFronts, Identities4) { check_all<4>(); }
TEST(ConstrainedFronts, Identities5) { check_all<5>(); }
TEST(ConstrainedFronts, Identities6) { check_all<6>(); }

// Convex C2-DTLZ2 beyond the corners' distance: empty at once, for every M.
TEST(ConstrainedFronts, UnreachableRadiusIsEmpty) {
    // A corner lies sqrt((M - 1) / M) from the line of equal coordinates, about 0.71 for M = 2 and
    // 0.91 for M = 6. A radius of 1 therefore excludes even the corners, and the usual promise of
    // at least n points does not apply.
    EXPECT_TRUE(front_of(cdtlz::ConvexC2Dtlz2<2>::with_radius(11, 1.0), 10).empty());
    EXPECT_TRUE(front_of(cdtlz::ConvexC2Dtlz2<3>::with_radius(12, 1.0), 10).empty());
    EXPECT_TRUE(front_of(cdtlz::ConvexC2Dtlz2<6>::with_radius(15, 1.0), 1000).empty());
}

}  // namespace
}  // namespace quorlane::multi::problems
