/*
 * Turns the rows of a setting into points of exactly K values, or into a message at the first row
 * of another length. The template's body stays in this file, so callers depend on the
 * instantiations at its end.
 */
#include "run/row_to_point.hpp"

#include <fmt/format.h>

namespace quorlane::run {

template <std::size_t K>
std::expected<std::vector<std::array<double, K>>, std::string> row_to_point(std::vector<std::vector<double>> rows,
                                                                            std::string_view setting) {
    std::vector<std::array<double, K>> points;
    points.reserve(rows.size());
    for (auto& row : rows) {
        // With K = 3, a row of two values ends in "3, not 2", and the points copied so far are
        // dropped. No rows at all give an empty list.
        if (row.size() != K)
            return std::unexpected(fmt::format("each row of `{}` has a value per objective, {}, not {}", setting, K,
                                               row.size()));
        std::array<double, K> point;
        for (std::size_t j = 0; j < K; ++j) point[j] = row[j];
        points.push_back(point);
        // Each row's storage goes as soon as it is copied, so the two lists never both
        // hold the whole setting.
        std::vector<double>().swap(row);
    }
    return points;
}

#define QUORLANE_ROW_TO_POINT(K)                                                                              \
    template std::expected<std::vector<std::array<double, K>>, std::string> row_to_point<K>(                \
        std::vector<std::vector<double>>, std::string_view);
// A K without a line here has no definition for other files to link to.
QUORLANE_ROW_TO_POINT(2)
QUORLANE_ROW_TO_POINT(3)
QUORLANE_ROW_TO_POINT(4)
QUORLANE_ROW_TO_POINT(5)
QUORLANE_ROW_TO_POINT(6)
#undef QUORLANE_ROW_TO_POINT

}  // namespace quorlane::run
