#pragma once
// How the run configuration's records are read and written: the names of the named values,
// and the readers of the record families, each instantiated in the translation unit of
// its family (config/<family>.cpp) and reached from the others through a custom schema,
// so that no translation unit instantiates the whole configuration. Include it only where
// records are read or written; algorithms include the record headers alone.

#include <string_view>

#include "config/algorithm.hpp"
#include "config/box.hpp"
#include "config/enums.hpp"
#include "config/genome.hpp"
#include "config/gp.hpp"
#include "config/gp_reading.hpp"
#include "config/run.hpp"
#include "config/text.hpp"
#include "json/schema.hpp"

// The reader finds a named value's names in its own namespace.
namespace quorlane {
constexpr auto json_schema(json::type_t<Objective>) { return json::names<Objective>("maximize", "minimize"); }
}  // namespace quorlane
namespace quorlane::neat {
constexpr auto json_schema(json::type_t<Activation>) {
    return json::names<Activation>("identity", "tanh", "sigmoid", "relu", "steep_sigmoid");
}
}  // namespace quorlane::neat

namespace quorlane::config {

// ---- Named values ------------------------------------------------------------------------

constexpr auto json_schema(json::type_t<Keep>) { return json::names<Keep>("state", "point"); }
constexpr auto json_schema(json::type_t<Recombination>) {
    return json::names<Recombination>("intermediate", "dominant");
}
constexpr auto json_schema(json::type_t<EsSelection>) { return json::names<EsSelection>("comma", "plus"); }
constexpr auto json_schema(json::type_t<StepSizes>) { return json::names<StepSizes>("one", "per_gene"); }
constexpr auto json_schema(json::type_t<CmaesRestarts>) {
    return json::names<CmaesRestarts>("never", "ipop", "bipop", "stop");
}
constexpr auto json_schema(json::type_t<Covariance>) { return json::names<Covariance>("full", "diagonal"); }
constexpr auto json_schema(json::type_t<MmaMethod>) { return json::names<MmaMethod>("mma", "gcmma"); }
constexpr auto json_schema(json::type_t<Gradients>) {
    return json::names<Gradients>("auto", "supplied", "forward", "central");
}
constexpr auto json_schema(json::type_t<Topology>) {
    return json::names<Topology>("ring", "fully_connected", "random", "isolated");
}
constexpr auto json_schema(json::type_t<InitialTopology>) {
    return json::names<InitialTopology>("fully_connected", "unconnected");
}
constexpr auto json_schema(json::type_t<Sharing>) { return json::names<Sharing>("normalized", "raw"); }
constexpr auto json_schema(json::type_t<Repair>) { return json::names<Repair>("bounce", "random"); }
constexpr auto json_schema(json::type_t<Kernel>) { return json::names<Kernel>("matern52", "squared_exponential"); }
constexpr auto json_schema(json::type_t<OutputTransform>) {
    return json::names<OutputTransform>("standardize", "log");
}
constexpr auto json_schema(json::type_t<Fantasy>) {
    return json::names<Fantasy>("believer", "liar-min", "liar-mean", "liar-max");
}
constexpr auto json_schema(json::type_t<NelderMeadCoefficientsName>) {
    return json::names<NelderMeadCoefficientsName>("adaptive", "standard");
}
constexpr auto json_schema(json::type_t<DeStrategyName>) { return json::names<DeStrategyName>("rand1", "best1"); }
constexpr auto json_schema(json::type_t<DeRestartsName>) { return json::names<DeRestartsName>("never"); }

// ---- Nested records of the same family -----------------------------------------------------

template <class T>
json::ReadStatus read_box(json::Source& source, Box<T>& out) {
    out = Box<T>();
    return json::read_into(source, *out);
}
template <class T>
void write_box(json::Writer& writer, const Box<T>& value) {
    json::write_into(writer, *value);
}
template <class T>
constexpr auto json_schema(json::type_t<Box<T>>) {
    return json::custom<Box<T>>(read_box<T>, write_box<T>);
}

// ---- Families read in their own translation units ------------------------------------------
// read_part and write_part hand over to the family's description there.

#define QUORLANE_CONFIG_PART(T)                                                             \
    json::ReadStatus read_part(json::Source& source, T& out);                               \
    void write_part(json::Writer& writer, const T& value);                                  \
    constexpr auto json_schema(json::type_t<T>) { return json::custom<T>(read_part, write_part); }

QUORLANE_CONFIG_PART(Select)               // config/selection.cpp
QUORLANE_CONFIG_PART(Crossover)            // config/crossover.cpp
QUORLANE_CONFIG_PART(Mutate)               // config/mutation.cpp
QUORLANE_CONFIG_PART(Scheme)               // config/replacement.cpp
QUORLANE_CONFIG_PART(Variation)            // config/variation.cpp
QUORLANE_CONFIG_PART(Genome)               // config/genome.cpp
QUORLANE_CONFIG_PART(Optimizer)            // config/es.cpp
QUORLANE_CONFIG_PART(Acceptance)           // config/local.cpp
QUORLANE_CONFIG_PART(Restart)              // config/local.cpp
QUORLANE_CONFIG_PART(NelderMeadCoefficients)  // config/local.cpp
QUORLANE_CONFIG_PART(FirstOrderStep)       // config/gradient.cpp
QUORLANE_CONFIG_PART(Decomposition)        // config/multi.cpp
QUORLANE_CONFIG_PART(DeStrategy)           // config/de.cpp
QUORLANE_CONFIG_PART(DeControl)            // config/de.cpp
QUORLANE_CONFIG_PART(DeRestarts)           // config/de.cpp
QUORLANE_CONFIG_PART(Acquisition)          // config/bo.cpp
QUORLANE_CONFIG_PART(NoiseConfig)          // config/bo.cpp
QUORLANE_CONFIG_PART(Algorithm)            // config/algorithm.cpp

#undef QUORLANE_CONFIG_PART

template <class T>
json::Read<T> from_text(std::string_view text) {
    return json::read<T>(text);
}

}  // namespace quorlane::config
