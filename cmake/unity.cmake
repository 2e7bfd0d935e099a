# Unity builds: the sources of one folder are compiled together in a few units, so the
# headers they share are parsed and their inline code instantiated once per unit instead
# of once per file. Files are grouped by folder (sorted by name, as the globs list them),
# so a file added to a folder joins that folder's units and leaves the others' untouched;
# a folder of n files becomes ceil(n / batch) units of even size. Files with their own
# compile options or definitions are compiled alone (CMake leaves them out of unity
# units). The unity sources include the originals by relative path, so ccache finds the
# same units from every checkout.
#
# quorlane_unity(<target> <batch> [FOLDERS <regex>...] [EXCLUDE <regex>...]): with FOLDERS,
# only the sources whose folder (relative to the repository, e.g. "src/genome") matches
# one of the expressions in full are grouped; sources whose path matches one of the
# EXCLUDE expressions are compiled alone, e.g. the heavy explicit instantiations, which
# gain nothing and would lose their parallelism. Files named *_avx2.cpp are always compiled
# alone: their target switch must not reach the other files of a unit. The files grouped
# together share their anonymous namespaces: a folder joins only when no two of its files
# define the same name at namespace scope (the tests keep theirs in a namespace named
# after the file).
function(quorlane_unity target batch)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FOLDERS;EXCLUDE")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  cmake_path(GET CMAKE_CURRENT_FUNCTION_LIST_DIR PARENT_PATH root)
  set(folders "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    set(skip OFF)
    if(path MATCHES "_avx2\\.(cpp|cc)$")
      set(skip ON)
    endif()
    foreach(regex IN LISTS arg_EXCLUDE)
      if(path MATCHES "${regex}")
        set(skip ON)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${root}")
    if(arg_FOLDERS)
      set(listed OFF)
      foreach(regex IN LISTS arg_FOLDERS)
        if(folder MATCHES "^(${regex})$")
          set(listed ON)
        endif()
      endforeach()
      if(NOT listed)
        continue()
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(files_${key} "")
    endif()
    list(APPEND files_${key} "${source}")
  endforeach()
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} count)
    if(count LESS 2)
      continue()
    endif()
    math(EXPR units "(${count} + ${batch} - 1) / ${batch}")
    math(EXPR size "(${count} + ${units} - 1) / ${units}")
    set(index 0)
    foreach(source IN LISTS files_${key})
      math(EXPR unit "${index} / ${size}")
      set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${unit}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP UNITY_BUILD_RELOCATABLE ON)
  # GCC caps the inlining growth of a unit larger than large-unit-insns; a unity unit is
  # many files' worth of code, so without this its files inline less than each did alone
  # and the -O3 module runs 2-5% slower. At -Og it changes no object.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=large-unit-insns=1000000)
  endif()
endfunction()

# The folders of heavy units (routes, engines, codecs, explicit instantiations), grouped a
# few files a unit. A folder that is gone or renamed only stops matching: its files then
# join units of the ordinary size, as every other folder's do.
set(QUORLANE_UNITY_HEAVY_FOLDERS "src/run" "src/run/(control|pieces)" "src/checkpoint" "src/neat(/network)?"
    "src/multi/instances" "src/multi/moead/instances")
