// Speed of the portable math routines against the C runtime's functions on the same
// inputs in the same run: for each function, the ratio of the portable routine's
// time to the C runtime's (below 1: the portable routine is faster).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "math/array.hpp"
#include "math/fma_paths.hpp"
#include "math/portable.hpp"

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);

// Arguments per pass, 16,384 doubles or 128 KiB. One timed round makes count * repeats = 327,680
// calls, the figure report divides by; the fastest of the rounds is kept.
constexpr std::size_t count = 1 << 14;
constexpr int repeats = 20;
constexpr int rounds = 9;

// Calls go through pointers read from volatile storage, so that neither side is
// inlined, folded or vectorised.
template <class F, class Call>
double best_seconds(F f, Call call) {
    volatile F slot = f;
    double best = 1e300;
    volatile double sink = 0;
    for (int round = 0; round < rounds; ++round) {
        // The pointer is read from the volatile slot again in each round, before the clock starts,
        // so the compiler cannot assume which function it holds.
        const F g = slot;
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int r = 0; r < repeats; ++r) sum += call(g);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Adding the sum to a volatile makes the results of the calls count as used. It happens
        // after the clock has been read for the end of the round, but before took is compared.
        sink = sink + sum;
        // The minimum is kept because interruptions by other work only lengthen a round.
        best = std::min(best, took.count());
    }
    return best;
}

// Describes how inputs draws its arguments. With log_scale, low must be above zero since its
// logarithm is taken; signed_ has an effect only together with log_scale. Callers fill the fields
// by position, so their order matters.
struct Range {
    double low, high;
    bool log_scale = false;  // uniform in log|x| between low and high, random sign if signed
    bool signed_ = false;
};

// Draws count arguments from the caller's generator and advances it, so the values depend on which
// calls came before.
std::vector<double> inputs(const Range& r, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) {
        if (r.log_scale) {
            // Uniform in the exponent, so each decade gets an equal share. For 1e-10 to 1e10, a
            // draw of 0.5 gives 1 and a draw of 0.75 gives 1e5; a plain uniform draw would almost
            // never fall below 1.
            v = std::exp(std::log(r.low) + (std::log(r.high) - std::log(r.low)) * u(rng));
            // The second draw is made only for signed ranges, which therefore use two random
            // numbers per argument and the others one.
            if (r.signed_ && u(rng) < 0.5) v = -v;
        } else {
            v = r.low + (r.high - r.low) * u(rng);
        }
    }
    return x;
}

// Takes the seconds of a whole round and prints nanoseconds per call: 0.0032768 s over 327,680
// calls is 10 ns. That includes the loop, the indirect call and the addition, which both sides pay
// alike.
void report(const char* name, double portable, double runtime) {
    const double ns = 1e9 / (static_cast<double>(count) * repeats);
    std::printf("%-7s %8.2f ns %8.2f ns   ratio %5.2f\n", name, portable * ns, runtime * ns, portable / runtime);
}

// Measures two functions on one shared set of arguments, so that a difference in time does not
// come from different inputs.
void unary(const char* name, Unary portable, Unary runtime, Range range, std::mt19937_64& rng) {
    const std::vector<double> x = inputs(range, rng);
    // Returning the sum gives each call a use, which best_seconds carries on to its sink.
    auto run = [&](Unary f) {
        double s = 0;
        for (double v : x) s += f(v);
        return s;
    };
    // warm up both, then alternate
    run(portable);
    run(runtime);
    // Each call completes all its timed rounds before the next one starts.
    const double p = best_seconds(portable, run);
    const double c = best_seconds(runtime, run);
    report(name, p, c);
}

void binary(const char* name, Binary portable, Binary runtime, Range ra, Range rb, std::mt19937_64& rng) {
    // All of a is drawn before any of b, and the pairs are then matched by index.
    const std::vector<double> a = inputs(ra, rng), b = inputs(rb, rng);
    auto run = [&](Binary f) {
        double s = 0;
        for (std::size_t i = 0; i < count; ++i) s += f(a[i], b[i]);
        return s;
    };
    // Untimed passes that bring the arrays and both functions' code into the caches before the
    // first measured round.
    run(portable);
    run(runtime);
    const double p = best_seconds(portable, run);
    const double c = best_seconds(runtime, run);
    report(name, p, c);
}

// A lane routine over a whole array of 10^6 arguments against a loop of the C runtime's
// function over the same array, and against the portable scalar routine's loop.
void over_array(const char* name, quorlane::math::ArrayRoutine lanes, Unary portable, Unary runtime, Range range,
                std::mt19937_64& rng) {
    constexpr std::size_t n = 1'000'000;
    std::vector<double> x(n), out(n);
    const std::vector<double> block = inputs(range, rng);
    // Repeats the 16,384 drawn values: 61 whole copies fill 999,424 places and the first 576
    // values fill the rest.
    for (std::size_t i = 0; i < n; ++i) x[i] = block[i % block.size()];
    volatile double sink = 0;
    // Returns the fastest of five runs of body, which must write its results to out, since one
    // element of it is read afterwards.
    auto best = [&](auto&& body) {
        double b = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            body();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Reading one element into the volatile sink gives the stores to out a visible use; it
            // comes after the clock has stopped.
            sink = sink + out[n / 2];
            b = std::min(b, took.count());
        }
        return b;
    };
    auto loop = [&](Unary f) {
        // Passing the pointer through a volatile hides the function from the compiler, which could
        // otherwise inline it or turn the loop into vector code and spoil the comparison with
        // lanes.
        volatile Unary slot = f;
        const Unary g = slot;
        return best([&] {
            for (std::size_t i = 0; i < n; ++i) out[i] = g(x[i]);
        });
    };
    // One call covers the whole array, so the indirect call is paid once and not per element as in
    // loop.
    const double l = best([&] { lanes(x.data(), out.data(), n); });
    const double c = loop(runtime), p = loop(portable);
    std::printf("%-7s %8.2f ns %8.2f ns %8.2f ns   lanes/C runtime %5.2f   lanes/scalar %5.2f\n", name, l / n * 1e9,
                c / n * 1e9, p / n * 1e9, l / c, l / p);
}

// Likewise for a routine of two arguments, a's and b's uniform in their ranges.
void over_arrays(const char* name, quorlane::math::ArrayRoutine2 lanes, Binary portable, Binary runtime, Range ra,
                 Range rb, std::mt19937_64& rng) {
    constexpr std::size_t n = 1'000'000;
    // Draws a fresh value for every element instead of repeating a block from inputs. Only low and
    // high of each range are used, so log_scale and signed_ have no effect here.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> a(n), b(n), out(n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i] = ra.low + (ra.high - ra.low) * u(rng);
        b[i] = rb.low + (rb.high - rb.low) * u(rng);
    }
    volatile double sink = 0;
    // The same scheme as in over_array: the fastest of five runs, with one result read after the
    // clock stops.
    auto best = [&](auto&& body) {
        double bst = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            body();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            sink = sink + out[n / 2];
            bst = std::min(bst, took.count());
        }
        return bst;
    };
    // Calls the scalar function once per pair through a pointer the compiler cannot see through,
    // as in over_array.
    auto loop = [&](Binary f) {
        volatile Binary slot = f;
        const Binary g = slot;
        return best([&] {
            for (std::size_t i = 0; i < n; ++i) out[i] = g(a[i], b[i]);
        });
    };
    const double l = best([&] { lanes(a.data(), b.data(), out.data(), n); });
    const double c = loop(runtime), p = loop(portable);
    std::printf("%-7s %8.2f ns %8.2f ns %8.2f ns   lanes/C runtime %5.2f   lanes/scalar %5.2f\n", name, l / n * 1e9,
                c / n * 1e9, p / n * 1e9, l / c, l / p);
}

// These wrappers fit the three-argument fma to the Binary signature by using x twice, giving x * y
// + x. Both sides are wrapped alike, so the added call weighs on each of them.
double crt_fma_times_two(double x, double y) { return std::fma(x, y, x); }
double portable_fma_times_two(double x, double y) { return quorlane::math::fma(x, y, x); }

}  // namespace

int main() {
    namespace m = quorlane::math;
    // One generator with a fixed seed feeds all the measurements in turn, so adding, removing or
    // moving a line changes the arguments of those after it. The standard fixes the engine's
    // sequence but not how uniform_real_distribution maps it, so the arguments can differ between
    // standard libraries.
    std::mt19937_64 rng(20240611);
    std::printf("function portable   C runtime   portable/C runtime (%zu arguments x %d, best of %d)\n", count,
                repeats, rounds);
    // The lambdas pick the double overload of each overloaded std function and convert to a plain
    // function pointer, as Unary requires.
    unary("exp", &m::exp, [](double x) { return std::exp(x); }, {-20, 20}, rng);
    unary("exp2", &m::exp2, [](double x) { return std::exp2(x); }, {-50, 50}, rng);
    unary("expm1", &m::expm1, [](double x) { return std::expm1(x); }, {-5, 5}, rng);
    unary("log", &m::log, [](double x) { return std::log(x); }, {1e-10, 1e10, true}, rng);
    unary("log2", &m::log2, [](double x) { return std::log2(x); }, {1e-10, 1e10, true}, rng);
    unary("log10", &m::log10, [](double x) { return std::log10(x); }, {1e-10, 1e10, true}, rng);
    // The range stays above -1, where log1p goes to minus infinity.
    unary("log1p", &m::log1p, [](double x) { return std::log1p(x); }, {-0.9, 10}, rng);
    // The second flag also gives negative arguments, which cbrt accepts and the logarithms above
    // do not.
    unary("cbrt", &m::cbrt, [](double x) { return std::cbrt(x); }, {1e-30, 1e30, true, true}, rng);
    unary("sinh", &m::sinh, [](double x) { return std::sinh(x); }, {-10, 10}, rng);
    unary("cosh", &m::cosh, [](double x) { return std::cosh(x); }, {-10, 10}, rng);
    unary("tanh", &m::tanh, [](double x) { return std::tanh(x); }, {-10, 10}, rng);
    unary("sin", &m::sin, [](double x) { return std::sin(x); }, {-10, 10}, rng);
    unary("cos", &m::cos, [](double x) { return std::cos(x); }, {-10, 10}, rng);
    unary("tan", &m::tan, [](double x) { return std::tan(x); }, {-10, 10}, rng);
    unary("asin", &m::asin, [](double x) { return std::asin(x); }, {-1, 1}, rng);
    unary("acos", &m::acos, [](double x) { return std::acos(x); }, {-1, 1}, rng);
    unary("atan", &m::atan, [](double x) { return std::atan(x); }, {-100, 100}, rng);
    unary("erfc", &m::erfc, [](double x) { return std::erfc(x); }, {-5, 10}, rng);
    // Bases are positive because a negative base with a fractional exponent gives NaN. The results
    // stay between 1e-10 and 1e10, clear of overflow.
    binary("pow", &m::pow, [](double x, double y) { return std::pow(x, y); }, {0.1, 10}, {-10, 10}, rng);
    binary("atan2", &m::atan2, [](double y, double x) { return std::atan2(y, x); }, {-10, 10}, {-10, 10}, rng);
    binary("hypot", &m::hypot, [](double x, double y) { return std::hypot(x, y); }, {-1e3, 1e3}, {-1e3, 1e3}, rng);
    binary("fma", &portable_fma_times_two, &crt_fma_times_two, {-1e3, 1e3}, {-1e3, 1e3}, rng);
    std::printf("large arguments of the trigonometric functions (|x| up to 1e6):\n");
    // Far from zero the argument must first be reduced by many multiples of pi/2, work that the
    // range -10 to 10 above exercises much less.
    unary("sin", &m::sin, [](double x) { return std::sin(x); }, {-1e6, 1e6}, rng);
    unary("cos", &m::cos, [](double x) { return std::cos(x); }, {-1e6, 1e6}, rng);
    namespace q = quorlane::math;
    std::printf("arrays of 10^6 arguments in vector lanes (%d lanes): lanes, C runtime loop, portable scalar loop\n",
                q::array_routines_for(q::cpu_features()).lanes);
    // The order of the functions is lanes, portable, C runtime; the last two share a type, so
    // swapping them would compile and mislabel the columns.
    over_array("exp", &q::exp_array, &m::exp, [](double x) { return std::exp(x); }, {-20, 20}, rng);
    over_array("log", &q::log_array, &m::log, [](double x) { return std::log(x); }, {1e-10, 1e10, true}, rng);
    over_array("log2", &q::log2_array, &m::log2, [](double x) { return std::log2(x); }, {1e-10, 1e10, true}, rng);
    over_array("sin", &q::sin_array, &m::sin, [](double x) { return std::sin(x); }, {-10, 10}, rng);
    over_array("cos", &q::cos_array, &m::cos, [](double x) { return std::cos(x); }, {-10, 10}, rng);
    // A second row for cos over a wider range, about five full turns to each side of zero.
    over_array("cos", &q::cos_array, &m::cos, [](double x) { return std::cos(x); }, {-32.768, 32.768}, rng);
    over_arrays("pow", &q::pow_array, &m::pow, [](double x, double y) { return std::pow(x, y); }, {0.1, 10},
                {-10, 10}, rng);
    over_array("tan", &q::tan_array, &m::tan, [](double x) { return std::tan(x); }, {-10, 10}, rng);
    over_array("asin", &q::asin_array, &m::asin, [](double x) { return std::asin(x); }, {-1, 1}, rng);
    over_array("acos", &q::acos_array, &m::acos, [](double x) { return std::acos(x); }, {-1, 1}, rng);
    over_array("atan", &q::atan_array, &m::atan, [](double x) { return std::atan(x); }, {-100, 100}, rng);
    over_array("sinh", &q::sinh_array, &m::sinh, [](double x) { return std::sinh(x); }, {-10, 10}, rng);
    over_array("cosh", &q::cosh_array, &m::cosh, [](double x) { return std::cosh(x); }, {-10, 10}, rng);
    over_array("tanh", &q::tanh_array, &m::tanh, [](double x) { return std::tanh(x); }, {-10, 10}, rng);
    over_array("exp2", &q::exp2_array, &m::exp2, [](double x) { return std::exp2(x); }, {-50, 50}, rng);
    over_array("expm1", &q::expm1_array, &m::expm1, [](double x) { return std::expm1(x); }, {-5, 5}, rng);
    over_array("log10", &q::log10_array, &m::log10, [](double x) { return std::log10(x); }, {1e-10, 1e10, true},
               rng);
    over_array("log1p", &q::log1p_array, &m::log1p, [](double x) { return std::log1p(x); }, {-0.9, 10}, rng);
    over_array("cbrt", &q::cbrt_array, &m::cbrt, [](double x) { return std::cbrt(x); }, {1e-30, 1e30, true, true},
               rng);
    // For atan2 the first array holds y and the second x, matching the argument order of the
    // scalar functions.
    over_arrays("atan2", &q::atan2_array, &m::atan2, [](double y, double x) { return std::atan2(y, x); },
                {-10, 10}, {-10, 10}, rng);
    over_arrays("hypot", &q::hypot_array, &m::hypot, [](double x, double y) { return std::hypot(x, y); },
                {-1e3, 1e3}, {-1e3, 1e3}, rng);
    return 0;
}
