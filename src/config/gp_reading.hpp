#pragma once
// How the GP descriptions are read and written (config/gp.cpp), apart from the rest of the
// configuration so that the GP readers can be built on their own.

#include "config/gp.hpp"
#include "json/schema.hpp"

namespace quorlane::config {

#define QUORLANE_GP_PART(T)                                                                 \
    json::ReadStatus read_part(json::Source& source, T& out);                               \
    void write_part(json::Writer& writer, const T& value);                                  \
    constexpr auto json_schema(json::type_t<T>) { return json::custom<T>(read_part, write_part); }

QUORLANE_GP_PART(RawPrimitiveSet)
QUORLANE_GP_PART(ConstantsConfig)
QUORLANE_GP_PART(Init)
QUORLANE_GP_PART(Tree)

}  // namespace quorlane::config

// A primitive set inside a run configuration: read as its description and built at once.
namespace quorlane::gp {
QUORLANE_GP_PART(PrimitiveSet<trees::Op>)
}  // namespace quorlane::gp

#undef QUORLANE_GP_PART
