// erfc(|x|) for 0.84375 <= |x| < 28: near 1 a rational approximation around erx;
// farther out exp(-x^2 - 0.5625 + R/S)/|x|, with x^2 split so that the large part
// of the exponent is exact.

#include <cmath>

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double erx = 8.45062911510467529297e-01;
constexpr double pa0 = -2.36211856075265944077e-03;
constexpr double pa1 = 4.14856118683748331666e-01;
constexpr double pa2 = -3.72207876035701323847e-01;
constexpr double pa3 = 3.18346619901161753674e-01;
constexpr double pa4 = -1.10894694282396677476e-01;
constexpr double pa5 = 3.54783043256182359371e-02;
constexpr double pa6 = -2.16637559486879084300e-03;
constexpr double qa1 = 1.06420880400844228286e-01;
constexpr double qa2 = 5.40397917702171048937e-01;
constexpr double qa3 = 7.18286544141962662868e-02;
constexpr double qa4 = 1.26171219808761642112e-01;
constexpr double qa5 = 1.36370839120290507362e-02;
constexpr double qa6 = 1.19844998467991074170e-02;
// ra/sa serve 1.25 <= |x| < 1/0.35 and rb/sb the rest up to 28, both as polynomials in 1/x^2.
constexpr double ra0 = -9.86494403484714822705e-03;
constexpr double ra1 = -6.93858572707181764372e-01;
constexpr double ra2 = -1.05586262253232909814e+01;
constexpr double ra3 = -6.23753324503260060396e+01;
constexpr double ra4 = -1.62396669462573470355e+02;
constexpr double ra5 = -1.84605092906711035994e+02;
constexpr double ra6 = -8.12874355063065934246e+01;
constexpr double ra7 = -9.81432934416914548592e+00;
constexpr double sa1 = 1.96512716674392571292e+01;
constexpr double sa2 = 1.37657754143519042600e+02;
constexpr double sa3 = 4.34565877475229228821e+02;
constexpr double sa4 = 6.45387271733267880336e+02;
constexpr double sa5 = 4.29008140027567833386e+02;
constexpr double sa6 = 1.08635005541779435134e+02;
constexpr double sa7 = 6.57024977031928170135e+00;
constexpr double sa8 = -6.04244152148580987438e-02;
// As |x| grows, R/S tends to rb0, which is close to 0.5625 - ln(sqrt(pi)); that turns the formula
// into the limiting form exp(-x^2)/(|x|*sqrt(pi)).
constexpr double rb0 = -9.86494292470009928597e-03;
constexpr double rb1 = -7.99283237680523006574e-01;
constexpr double rb2 = -1.77579549177547519889e+01;
constexpr double rb3 = -1.60636384855821916062e+02;
constexpr double rb4 = -6.37566443368389627722e+02;
constexpr double rb5 = -1.02509513161107724954e+03;
constexpr double rb6 = -4.83519191608651397019e+02;
constexpr double sb1 = 3.03380607434824582924e+01;
constexpr double sb2 = 3.25792512996573918826e+02;
constexpr double sb3 = 1.53672958608443695994e+03;
constexpr double sb4 = 3.19985821950859553908e+03;
constexpr double sb5 = 2.55305040643316442583e+03;
constexpr double sb6 = 4.74528541206955367215e+02;
constexpr double sb7 = -2.24409524465858183362e+01;
}  // namespace

// ix must be the high word of x with the sign bit cleared, as erfc passes it. It only selects the
// interval, and the range is not checked here, so the caller must keep |x| within 0.84375 to 28.
double erfc_tail(std::uint32_t ix, double x) {
    if (ix < 0x3FF40000) {  // |x| < 1.25
        const double s = std::fabs(x) - 1;
        const double P = pa0 + s * (pa1 + s * (pa2 + s * (pa3 + s * (pa4 + s * (pa5 + s * pa6)))));
        const double Q = 1 + s * (qa1 + s * (qa2 + s * (qa3 + s * (qa4 + s * (qa5 + s * qa6)))));
        return 1 - erx - P / Q;
    }
    // The sign has to go before the final division by x, or a negative argument would give a
    // negative tail.
    x = std::fabs(x);
    const double s = 1 / (x * x);
    double R, S;
    if (ix < 0x4006DB6D) {  // |x| < 1/0.35
        R = ra0 + s * (ra1 + s * (ra2 + s * (ra3 + s * (ra4 + s * (ra5 + s * (ra6 + s * ra7))))));
        S = 1.0 + s * (sa1 + s * (sa2 + s * (sa3 + s * (sa4 + s * (sa5 + s * (sa6 + s * (sa7 + s * sa8)))))));
    } else {
        R = rb0 + s * (rb1 + s * (rb2 + s * (rb3 + s * (rb4 + s * (rb5 + s * rb6)))));
        S = 1.0 + s * (sb1 + s * (sb2 + s * (sb3 + s * (sb4 + s * (sb5 + s * (sb6 + s * sb7))))));
    }
    // z keeps at most 21 significant bits, so z*z fits in 42 and is exact, as is subtracting
    // 0.5625. Squaring x directly could be off by 2^-44 when x^2 is near 700, and the exponential
    // would turn that into a relative error of 2^-44, some 500 times the rounding error of a
    // double.
    const double z = bits::clear_low_word(x);
    // (z - x)*(z + x) is z^2 - x^2, the small part that the first factor leaves out, so the two
    // exponents add up to -x^2 - 0.5625 + R/S.
    return exp_inner(-z * z - 0.5625) * exp_inner((z - x) * (z + x) + R / S) / x;
}

}  // namespace quorlane::math
