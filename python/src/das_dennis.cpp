// das_dennis(objectives, divisions): the Das-Dennis reference directions, the simplex
// lattice points whose coordinates are multiples of 1/divisions summing to 1, as a
// (points, objectives) array of float64.

#include <Python.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "lib/args.hpp"
#include "lib/array.hpp"
#include "lib/convert.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/registry.hpp"
#include "multi/lattice/das_dennis.hpp"

namespace quorlane::py {
namespace {

// More points than this are refused before anything is generated.
constexpr unsigned __int128 max_points = std::uint64_t{1} << 24;

std::string decimal(unsigned __int128 v) {
    if (v == 0) return "0";
    std::string digits;
    for (; v != 0; v /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    return digits;
}

// The exact count for the message when it does not fit in 128 bits (divisions in the
// tens of millions and more): the same running product in Python integers.
std::string huge_count(std::uint64_t m, std::uint64_t h) {
    Ref count = from_u64(1);
    for (std::uint64_t i = 0; i + 1 < m; ++i) {
        Ref factor = Ref::steal(check(PyNumber_Add(from_u64(h).get(), from_u64(m - 1 - i).get())));
        Ref product = Ref::steal(check(PyNumber_Multiply(count.get(), factor.get())));
        count = Ref::steal(check(PyNumber_FloorDivide(product.get(), from_u64(i + 1).get())));
    }
    return to_string(Ref::steal(check(PyObject_Str(count.get()))).get());
}

// Written straight into the array's buffer, which already has its final size.
template <std::size_t K>
void lattice(std::uint64_t h, double* out) {
    multi::pareto::das_dennis_each<K>(h, [&out](const std::array<double, K>& point) {
        std::memcpy(out, point.data(), K * sizeof(double));
        out += K;
    });
}

const Signature das_dennis_sig("das_dennis()", {required("objectives"), required("divisions")});

Ref das_dennis_body(const Arguments& args) {
    const std::uint64_t m = args.u64(0);
    const std::uint64_t h = args.u64(1);
    if (m < 2 || m > 6) raise_value_error(fmt::format("das_dennis takes 2 to 6 objectives, not {}", m));
    std::uint64_t rows = 0;
    if (h != 0) {
        const auto count = multi::pareto::das_dennis_count(m, h);
        if (!count || *count > max_points)
            raise_value_error(fmt::format("das_dennis({}, {}) would have {} points, more than 2^24", m, h,
                                          count ? decimal(*count) : huge_count(m, h)));
        rows = static_cast<std::uint64_t>(*count);
    }
    double* data = nullptr;
    Ref array = new_f64_array_2d(rows, m, &data);
    if (rows == 0) return array;
    switch (m) {
    case 2:
        // (j/H, (H - j)/H): the same order as the general lattice.
        for (std::uint64_t j = 0; j <= h; ++j) {
            data[2 * j] = static_cast<double>(j) / static_cast<double>(h);
            data[2 * j + 1] = static_cast<double>(h - j) / static_cast<double>(h);
        }
        break;
    case 3: lattice<3>(h, data); break;
    case 4: lattice<4>(h, data); break;
    case 5: lattice<5>(h, data); break;
    default: lattice<6>(h, data); break;
    }
    return array;
}

}  // namespace

QUORLANE_FUNCTION(das_dennis, das_dennis_sig, das_dennis_body,
                  "das_dennis(objectives, divisions)\n--\n\n"
                  "The Das-Dennis reference directions: every point whose `objectives` coordinates\n"
                  "are multiples of 1/`divisions` and sum to 1, one per row of a float64 array, the\n"
                  "first coordinates in ascending lexicographic order. Usable as NSGA-III's\n"
                  "reference_directions or MOEA/D's weights. 2 to 6 objectives, at most 2^24 points;\n"
                  "0 divisions give no points.");

}  // namespace quorlane::py
