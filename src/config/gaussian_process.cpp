/*
 * Turns the JSON text of a Gaussian-process model into a Description, through two schemas that
 * pair each JSON key with the member it fills, the given hyperparameters nesting as a record
 * inside the description.
 */
#include "config/gaussian_process.hpp"

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::type_t;

constexpr auto json_schema(type_t<GivenHyperparameters>) {
    return json::record<GivenHyperparameters>(
        "GivenHyperparameters", field("mean", &GivenHyperparameters::mean),
        field("length_scales", &GivenHyperparameters::length_scales),
        field("signal_variance", &GivenHyperparameters::signal_variance),
        field("noise_variance", &GivenHyperparameters::noise_variance));
}

constexpr auto json_schema(type_t<Description>) {
    return json::record<Description>("Description", field("bounds", &Description::bounds),
                                     field("kernel", &Description::kernel), field("noise", &Description::noise),
                                     field("starts", &Description::starts, json::usize),
                                     field("seed", &Description::seed),
                                     field("hyperparameters", &Description::hyperparameters));
}

// The call names only the type; the keys come from the type_t<Description> overload above, so a
// new member of Description needs a field there to be read.
json::Read<Description> Description::visit(std::string_view text) { return json::read<Description>(text); }

}  // namespace quorlane::config
