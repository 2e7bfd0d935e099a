// Arctangent: the argument is moved near 0 by atan(x) = atan(c) + atan((x - c)/(1 + cx))
// for c = 0.5, 1, 1.5 or infinity, then an odd polynomial of degree 23.

#include <cmath>

#include "math/bits.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double atanhi[] = {
    4.63647609000806093515e-01,  // atan(0.5) head
    7.85398163397448278999e-01,  // atan(1.0) head
    9.82793723247329054082e-01,  // atan(1.5) head
    1.57079632679489655800e+00,  // atan(inf) head
};
constexpr double atanlo[] = {
    2.26987774529616870924e-17,
    3.06161699786838301793e-17,
    1.39033110312309984516e-17,
    6.12323399573676603587e-17,
};
constexpr double aT[] = {
    3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
    -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
    6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
    -3.65315727442169155270e-02, 1.62858201153657823623e-02,
};
}  // namespace

double atan(double x) {
    const std::uint32_t word = bits::high_word(x);
    const bool sign = word >> 31;
    const std::uint32_t ix = word & 0x7FFFFFFF;
    int id;
    if (ix >= 0x44100000) {  // |x| >= 2^66
        if (bits::is_nan(x)) return x;
        const double z = atanhi[3] + 0x1p-120;
        return sign ? -z : z;
    }
    if (ix < 0x3FDC0000) {              // |x| < 0.4375
        if (ix < 0x3E400000) return x;  // |x| < 2^-27
        id = -1;
    } else {
        x = std::fabs(x);
        if (ix < 0x3FF30000) {      // |x| < 1.1875
            if (ix < 0x3FE60000) {  // 7/16 <= |x| < 11/16
                id = 0;
                x = (2.0 * x - 1.0) / (2.0 + x);
            } else {  // 11/16 <= |x| < 19/16
                id = 1;
                x = (x - 1.0) / (x + 1.0);
            }
        } else if (ix < 0x40038000) {  // |x| < 2.4375
            id = 2;
            x = (x - 1.5) / (1.0 + 1.5 * x);
        } else {  // 2.4375 <= |x| < 2^66
            id = 3;
            x = -1.0 / x;
        }
    }
    const double z = x * x;
    const double w = z * z;
    // the odd and even halves of the polynomial, for parallelism
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    const double r = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
    return sign ? -r : r;
}

}  // namespace quorlane::math
