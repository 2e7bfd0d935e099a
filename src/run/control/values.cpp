/*
 * Parses the JSON text of a setting's new value into a typed result, writes numbers back as text,
 * and builds the errors that control calls return. The three readers work alike: json::read does
 * the parsing, and a failure passes through unreadable, which puts the setting's name in front of
 * the reader's message. Nearly all errors end in refuse; outside_control_call builds its
 * ControlError directly, with the first field true. No state is kept between calls.
 */
#include "run/control/values.hpp"

#include <array>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "json/schema.hpp"
#include "json/writer.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::run {

std::unexpected<ControlError> no_setting(std::string_view name) {
    return refuse(fmt::format("the algorithm has no setting `{}` to control", name));
}

std::unexpected<ControlError> outside_control_call() {
    return std::unexpected(
        ControlError{true, "the running algorithm can be changed only during its control call"});
}

ControlResult<std::string> no_settings_get(std::string_view name) { return no_setting(name); }
ControlStatus no_settings_set(std::string_view name) { return no_setting(name); }

double PointRows::at(std::size_t r, std::size_t c) const {
    double value;
    // Copying the bytes reads the double even where its address is not aligned for one. Neither
    // index is checked, so the caller keeps r and c within the rows and columns.
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(r) * row_stride + static_cast<std::ptrdiff_t>(c) * col_stride,
                sizeof value);
    return value;
}

namespace control {

std::unexpected<ControlError> unreadable(std::string_view name, const json::ReadError& error) {
    return refuse(fmt::format("invalid setting `{}`: {}", name, error.text()));
}

std::unexpected<ControlError> refused(const Error& error) { return refuse(error_message(error)); }

ControlResult<double> read_number(std::string_view name, std::string_view text) {
    json::Read<double> read = json::read<double>(text);
    if (!read) return unreadable(name, read.error());
    return *read;
}

ControlResult<std::pair<double, double>> read_number_pair(std::string_view name, std::string_view text) {
    json::Read<std::array<double, 2>> read = json::read<std::array<double, 2>>(text);
    if (!read) return unreadable(name, read.error());
    return std::pair((*read)[0], (*read)[1]);
}

ControlResult<std::uint64_t> read_count(std::string_view name, std::string_view text) {
    json::Read<std::uint64_t> read = json::read<std::uint64_t>(text);
    if (!read) return unreadable(name, read.error());
    return *read;
}

std::string number_text(double value) {
    json::Writer writer;
    writer.real(value);
    return writer.take();
}

ControlResult<IslandSetting> split_island_setting(std::string_view name, std::size_t islands) {
    const std::size_t slash = name.find('/');
    // Without a slash there is no island part at all, so the whole name is reported as an unknown
    // setting rather than as a bad island number.
    if (slash == std::string_view::npos) return no_setting(name);
    const std::string_view number = name.substr(0, slash);
    auto no_island = [&] { return refuse(fmt::format("no island {} of the {}", number, islands)); };
    std::string_view digits = number;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Catches both an empty number, as in "/x", and a lone "+", which would otherwise pass the
    // loop untouched and select island 0.
    if (digits.empty()) return no_island();
    std::uint64_t value = 0;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    for (char c : digits) {
        if (c < '0' || c > '9') return no_island();
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, because unsigned arithmetic would wrap silently and could land
        // on a valid island. With 1844674407370955161 read so far, a next digit 5 gives exactly
        // the maximum and passes, while 6 is refused.
        if (value > (most - digit) / 10) return no_island();
        value = value * 10 + digit;
    }
    if (value >= islands) return no_island();
    // "+02/a/b" gives island 2 and the rest "a/b"; "2/" gives an empty rest. The rest is a view
    // into `name`, so the text behind `name` must outlive the result.
    return IslandSetting{static_cast<std::size_t>(value), name.substr(slash + 1)};
}

}  // namespace control
}  // namespace quorlane::run
