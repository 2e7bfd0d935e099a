// {fmt}'s compiled part, built once for the target. The host's libfmt cannot be linked
// into an aarch64 program, and the header-only mode compiles the whole formatting
// implementation again in every unit (about four seconds each).
#include <fmt/format-inl.h>

FMT_BEGIN_NAMESPACE
namespace detail {

// The templates format.h declares extern when not header-only.
template FMT_API auto thousands_sep_impl<char>(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;

}  // namespace detail
FMT_END_NAMESPACE
