// random_real(bounds, seed): the random real genome the library itself draws from a
// seed, so that Python code can reproduce it exactly.

#include <Python.h>

#include <vector>

#include "genome/real.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::py {
namespace {

const Signature random_real_sig("random_real()", {required("bounds"), required("seed")});

Ref random_real_body(const Arguments& args) {
    const auto pairs = args.convert(0, [](PyObject* o) { return to_pairs(o); });
    const std::uint64_t seed = args.u64(1);
    std::vector<Bound> bounds;
    bounds.reserve(pairs.size());
    for (const auto& [low, high] : pairs) bounds.push_back({low, high});
    auto real = Real::create(bounds);
    if (!real) raise_value_error(error_message(real.error(), "Real"));
    StreamRng rng = StreamRng::seed_from_u64(seed);
    return to_array(real->random_genome(rng));
}

}  // namespace

QUORLANE_FUNCTION(random_real, random_real_sig, random_real_body,
                  "random_real(bounds, seed)\n--\n\n"
                  "One random genome of the real genome kind with these (low, high) bounds, drawn\n"
                  "from the stream seeded with `seed`: the same values the library draws.");

}  // namespace quorlane::py
