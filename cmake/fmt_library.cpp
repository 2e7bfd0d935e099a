// {fmt}'s compiled part, built once from its headers wherever no compiled {fmt} can be
// linked: the aarch64 cross tests (the host's libfmt is not for the target) and the
// module built from PyPI packages alone (whose {fmt} package brings a shared library we
// would otherwise have to ship). The header-only mode would compile the whole formatting
// implementation again in every unit (about four seconds each).
#include <fmt/format-inl.h>

FMT_BEGIN_NAMESPACE
namespace detail {

// The templates format.h declares extern when not header-only.
template FMT_API auto thousands_sep_impl<char>(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;

}  // namespace detail
FMT_END_NAMESPACE
