// The Python fitness source of each genome kind, compiled once here.

#include "fitness/python_source.hpp"

namespace quorlane::py::fitness {

template class PythonSource<std::vector<double>>;
template class PythonSource<std::vector<std::int64_t>>;
template class PythonSource<std::vector<std::uint64_t>>;
template class PythonSource<BinaryGenome>;
template class PythonSource<AdaptiveRealGenome>;

}  // namespace quorlane::py::fitness
