#pragma once
// The rows of a direction setting (NSGA-III's `reference_directions`, MOEA/D's
// `weights`) as K-vectors of the run's objective count. Layer 7 (run/): uses nothing
// but the standard library.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::run {

// The rows in order, or at the first row without exactly K values the message naming
// the setting, K and that row's length. The values themselves are checked later, when
// the algorithm is built.
template <std::size_t K>
std::expected<std::vector<std::array<double, K>>, std::string> row_to_point(std::vector<std::vector<double>> rows,
                                                                            std::string_view setting);

#define QUORLANE_ROW_TO_POINT(K)                                                                              \
    extern template std::expected<std::vector<std::array<double, K>>, std::string> row_to_point<K>(         \
        std::vector<std::vector<double>>, std::string_view);
QUORLANE_ROW_TO_POINT(2)
QUORLANE_ROW_TO_POINT(3)
QUORLANE_ROW_TO_POINT(4)
QUORLANE_ROW_TO_POINT(5)
QUORLANE_ROW_TO_POINT(6)
#undef QUORLANE_ROW_TO_POINT

}  // namespace quorlane::run
