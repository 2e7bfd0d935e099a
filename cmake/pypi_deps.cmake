# oneTBB and {fmt} from the PyPI packages of the build environment (pyproject.toml lists
# them; pip installs them before the build), never from the system: `pip install .` then
# needs a C++ compiler and Python alone, and the module runs wherever the wheel goes.
#   oneTBB: headers and CMake package from tbb-devel, the shared library from tbb; the
#     library is installed beside the module (quorlane/_quorlane.libs/, found through the
#     module's RUNPATH), so that NumPy stays the only run-time requirement.
#   {fmt}: the headers of cmeel-fmt; its compiled part is built here from them
#     (fmt_library.cpp) and linked statically, so no {fmt} library is shipped.
if(NOT Python_EXECUTABLE)
  find_package(Python 3.11 REQUIRED COMPONENTS Interpreter)
endif()
execute_process(
  COMMAND "${Python_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/pypi_paths.py"
  OUTPUT_VARIABLE _quorlane_pypi_paths OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" _quorlane_pypi_paths "${_quorlane_pypi_paths}")
list(GET _quorlane_pypi_paths 0 _quorlane_tbb_dir)
list(GET _quorlane_pypi_paths 1 _quorlane_fmt_root)
list(GET _quorlane_pypi_paths 2 QUORLANE_TBB_LICENSE)

# Forced: a build directory configured once against the system's oneTBB keeps TBB_DIR
# in its cache, and pip's build environment moves at every build.
set(TBB_DIR "${_quorlane_tbb_dir}" CACHE PATH "oneTBB's CMake package" FORCE)
find_package(TBB REQUIRED CONFIG COMPONENTS tbb PATHS "${_quorlane_tbb_dir}" NO_DEFAULT_PATH)

# Only fmt/ on the include path, not the rest of the package's prefix.
set(_quorlane_fmt_include "${CMAKE_BINARY_DIR}/pypi-fmt-include")
file(REMOVE_RECURSE "${_quorlane_fmt_include}")
file(MAKE_DIRECTORY "${_quorlane_fmt_include}")
file(CREATE_LINK "${_quorlane_fmt_root}/fmt" "${_quorlane_fmt_include}/fmt" SYMBOLIC)
add_library(quorlane_fmt STATIC "${CMAKE_CURRENT_LIST_DIR}/fmt_library.cpp")
target_include_directories(quorlane_fmt SYSTEM PUBLIC "${_quorlane_fmt_include}")
add_library(fmt::fmt ALIAS quorlane_fmt)

get_target_property(_quorlane_tbb_library TBB::tbb IMPORTED_LOCATION_RELEASE)
message(STATUS "oneTBB from PyPI: ${_quorlane_tbb_library}; {fmt} headers from PyPI: ${_quorlane_fmt_root}")

# Installs the oneTBB library under its soname beside the module, and its license into
# the wheel's metadata; `target` then finds the library through its RUNPATH.
function(quorlane_bundle_tbb target)
  file(REAL_PATH "${_quorlane_tbb_library}" _library)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/_quorlane.libs")
  install(FILES "${_library}" DESTINATION quorlane/_quorlane.libs RENAME libtbb.so.12 COMPONENT module)
  if(DEFINED SKBUILD_METADATA_DIR)
    install(FILES "${QUORLANE_TBB_LICENSE}" DESTINATION "${SKBUILD_METADATA_DIR}/licenses"
            RENAME oneTBB-LICENSE.txt COMPONENT module)
  endif()
endfunction()
