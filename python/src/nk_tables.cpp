// nk_tables(problem): the two tables that define an NK landscape described in JSON:
// each site's neighbours and each site's contributions.

#include <Python.h>

#include <cstdint>
#include <string>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "problem_rows.hpp"
#include "problems/binary/nk_landscape.hpp"

namespace quorlane::py {
namespace {

// Rebuilds an NK landscape from its JSON description and copies its two flat tables into NumPy
// arrays with one row per site. The description is read, narrowed to the NK record and used to
// create the landscape, and each of these steps can end in a ValueError before an array is made.
const Signature nk_tables_sig("nk_tables()", {required("problem")});

Ref nk_tables_body(const Arguments& args) {
    const std::string text = args.str(0);
    auto read = problems::read_problem_config(text);
    if (!read) raise_value_error(read.error());
    // The description may hold something other than a Config, or a Config of another kind. Both
    // cases leave `record` null and share one error.
    const auto* config = std::get_if<problems::Config>(&*read);
    const auto* record = config == nullptr ? nullptr : std::get_if<problems::config_kind::NkLandscape>(&config->data);
    if (record == nullptr) raise_value_error("nk_tables is for an NK landscape");
    auto landscape = problems::binary::NkLandscape::create(record->n, record->k, record->neighborhood, record->seed);
    if (!landscape) raise_value_error(landscape.error().message());
    const std::uint64_t n = landscape->n(), k = landscape->k();
    std::int64_t* neighbors = nullptr;
    Ref neighbor_array = new_i64_array_2d(n, k, &neighbors);
    // The pointer walks the array row by row, so the landscape's flat list must hold K entries for
    // each site in turn.
    for (std::uint64_t site : landscape->neighbors()) *neighbors++ = static_cast<std::int64_t>(site);
    // 2 shifted by K is 2^(K+1), one value for each setting of a site and its K neighbours: K = 2
    // gives 8 columns. The constant is 64 bits wide so that the shift is too.
    const std::uint64_t width = std::uint64_t{2} << k;
    double* contributions = nullptr;
    // Integers below 2^53 convert to double exactly, and scaling by a power of two doesn't round
    // them.
    Ref contribution_array = new_f64_array_2d(n, width, &contributions);
    // Each stored value is an odd 53-bit integer: times 2^-53 it lies strictly in (0, 1).
    for (std::uint64_t value : landscape->contributions()) *contributions++ = static_cast<double>(value) * 0x1p-53;
    return pair_tuple(std::move(neighbor_array), std::move(contribution_array));
}

}  // namespace

QUORLANE_FUNCTION(nk_tables, nk_tables_sig, nk_tables_body,
                  "nk_tables(problem)\n--\n\n"
                  "The tables of the NK landscape that `problem` (JSON) describes: each site's neighbours, an\n"
                  "int64 row of K sites per site, and each site's contributions, a float64 row of 2^(K+1)\n"
                  "values in (0, 1) per site.");

}  // namespace quorlane::py
