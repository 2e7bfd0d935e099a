#pragma once
// A test-only saved type: a list of reals and a flag, under the Nelder-Mead name.

#include <string>
#include <vector>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint::testing {

struct Toy {
    std::vector<double> xs;
    bool flag = false;
    friend bool operator==(const Toy&, const Toy&) = default;
};

}  // namespace quorlane::checkpoint::testing

template <>
struct quorlane::checkpoint::Codec<quorlane::checkpoint::testing::Toy> {
    using Toy = testing::Toy;
    static std::string name() { return saved_type_name(SavedAlgorithm::NelderMead, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const Toy& toy) {
        out.put_seq(toy.xs.size());
        for (double x : toy.xs) out.put_f64(x);
        out.put_bool(toy.flag);
    }
    static Decoded<Toy> decode(PayloadReader& in) {
        Toy toy;
        auto xs = in.take_f64_seq();
        if (!xs) return reject(xs.error());
        toy.xs = std::move(*xs);
        auto flag = in.take_bool();
        if (!flag) return reject(flag.error());
        toy.flag = *flag;
        return toy;
    }
    // Its own check: at least one value.
    static bool validate(const Toy& toy) { return !toy.xs.empty(); }
};
