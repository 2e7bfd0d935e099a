"""Print where the build environment's PyPI packages put oneTBB's CMake package, {fmt}'s
headers and oneTBB's license, one a line, for cmake/pypi_deps.cmake."""

from importlib.metadata import PackageNotFoundError, distribution


def find(name, suffix):
    try:
        dist = distribution(name)
    except PackageNotFoundError:
        raise SystemExit(f"the build environment lacks the PyPI package {name} (see pyproject.toml)")
    for entry in dist.files or ():
        if entry.as_posix().endswith(suffix):
            return dist.locate_file(entry).resolve()
    raise SystemExit(f"the PyPI package {name} has no {suffix}")


print(find("tbb-devel", "cmake/tbb/TBBConfig.cmake").parent.as_posix())
print(find("cmeel-fmt", "include/fmt/format-inl.h").parent.parent.as_posix())
print(find("tbb", ".dist-info/LICENSE.txt").as_posix())
