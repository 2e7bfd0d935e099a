// portable_math: the library's own elementary functions applied element by element
// to NumPy arrays, so that Python can compute exactly what the library computes.

#include <Python.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "math/array.hpp"
#include "math/portable.hpp"

namespace quorlane::py {
namespace {

struct MathFunction {
    std::string_view name;
    double (*one)(double);          // functions of one argument
    double (*two)(double, double);  // functions of two arguments: a's element first
    math::ArrayRoutine lanes;       // the same bits over a whole array, in vector lanes
    math::ArrayRoutine2 lanes2;     // likewise for two arguments
};

constexpr MathFunction functions[] = {
    {"sin", &math::sin, nullptr, &math::sin_array, nullptr},
    {"cos", &math::cos, nullptr, &math::cos_array, nullptr},
    {"tan", &math::tan, nullptr, &math::tan_array, nullptr},
    {"asin", &math::asin, nullptr, &math::asin_array, nullptr},
    {"acos", &math::acos, nullptr, &math::acos_array, nullptr},
    {"atan", &math::atan, nullptr, &math::atan_array, nullptr},
    {"sinh", &math::sinh, nullptr, &math::sinh_array, nullptr},
    {"cosh", &math::cosh, nullptr, &math::cosh_array, nullptr},
    {"tanh", &math::tanh, nullptr, &math::tanh_array, nullptr},
    {"exp", &math::exp, nullptr, &math::exp_array, nullptr},
    {"exp2", &math::exp2, nullptr, &math::exp2_array, nullptr},
    {"expm1", &math::expm1, nullptr, &math::expm1_array, nullptr},
    {"log", &math::log, nullptr, &math::log_array, nullptr},
    {"log2", &math::log2, nullptr, &math::log2_array, nullptr},
    {"log10", &math::log10, nullptr, &math::log10_array, nullptr},
    {"log1p", &math::log1p, nullptr, &math::log1p_array, nullptr},
    {"cbrt", &math::cbrt, nullptr, &math::cbrt_array, nullptr},
    {"pow", nullptr, &math::pow, nullptr, &math::pow_array},
    {"atan2", nullptr, &math::atan2, nullptr, &math::atan2_array},
    {"hypot", nullptr, &math::hypot, nullptr, &math::hypot_array},
};

const MathFunction* find_function(std::string_view name) {
    for (const MathFunction& f : functions)
        if (f.name == name) return &f;
    return nullptr;
}

const Signature portable_math_sig("portable_math()", {required("function"), required("a"), optional("b", true)});

Ref portable_math(const Arguments& args) {
    const std::string name = args.str(0);
    const auto a = args.convert(1, [](PyObject* o) { return f64_array(o, 1); });
    ArrayView<double> b;
    const bool has_b = args.given(2);
    if (has_b) b = args.convert(2, [](PyObject* o) { return f64_array(o, 1); });

    const MathFunction* f = find_function(name);
    if (f == nullptr) raise_value_error(fmt::format("quorlane.math has no function {}", name));
    double* out = nullptr;
    if (f->one != nullptr) {
        Ref result = new_f64_array(a.size(), &out);
        if (f->lanes != nullptr) {
            // Gathered first, so that an array in any layout goes through the lanes.
            for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i];
            f->lanes(out, out, a.size());
            return result;
        }
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = f->one(a[i]);
        return result;
    }
    if (!has_b) raise_value_error(fmt::format("{} takes two arguments", name));
    if (a.size() != b.size()) raise_value_error("the arguments have different lengths");
    Ref result = new_f64_array(a.size(), &out);
    if (f->lanes2 != nullptr) {
        // Gathered first (the views may be strided or unaligned); the exponents into the
        // result, which the routine overwrites.
        std::vector<double> base(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            base[i] = a[i];
            out[i] = b[i];
        }
        f->lanes2(base.data(), out, out, a.size());
        return result;
    }
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = f->two(a[i], b[i]);
    return result;
}

}  // namespace

QUORLANE_FUNCTION(portable_math, portable_math_sig, portable_math,
                  "portable_math(function, a, b=None)\n--\n\n"
                  "`function` of `quorlane::math`, by its name, of each value of `a`, or of each pair of values "
                  "of `a` and `b` for the functions of two arguments, in their order: `atan2(y, x)` is "
                  "`portable_math(\"atan2\", y, x)`.");

}  // namespace quorlane::py
