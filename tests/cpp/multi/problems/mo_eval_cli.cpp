// A small program for the Python tests that compare the multi-objective problems with a
// peer library: it builds one problem from its arguments and, for each genome read from
// standard input (one per line, values separated by blanks; ZDT5 takes 0/1 values),
// prints the objectives, the violation and the inequality values, or prints the
// optimal-front sample. Every number is printed with %.17g.
//
//     mo_eval_cli evaluate PROBLEM OBJECTIVES VARIABLES [EXTRA]  < genomes
//     mo_eval_cli front PROBLEM OBJECTIVES VARIABLES COUNT
//
// EXTRA is the factor of the scaled problems and the substring count of ZDT5.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "multi/problems/classic.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/dtlz_variants.hpp"
#include "multi/problems/zdt.hpp"

namespace {

using namespace quorlane;
using namespace quorlane::multi::problems;

// Turns command-line arguments into one problem object and prints either its evaluations or its
// front sample. main parses the arguments and picks the objective count, run builds the problem by
// name through make, and then front or evaluate writes the rows. Each concrete problem is moved to
// the heap behind its RealProblem base, so the later steps need only the objective count as a
// template parameter. ZDT5 takes a separate path because its genomes are binary.
template <class P>
std::unique_ptr<RealProblem<P::objective_count>> boxed(P problem) {
    return std::make_unique<P>(std::move(problem));
}

// Looks the problem up by its short name and returns null for a name unknown at this objective
// count, which run reports. Only the scaled problems use extra here.
template <std::size_t M>
std::unique_ptr<RealProblem<M>> make(const std::string& name, std::uint64_t n, double extra) {
    if (name == "dtlz1") return boxed(Dtlz1<M>::create(n));
    if (name == "dtlz2") return boxed(Dtlz2<M>::create(n));
    if (name == "dtlz3") return boxed(Dtlz3<M>::create(n));
    if (name == "dtlz4") return boxed(Dtlz4<M>::create(n));
    if (name == "dtlz5") return boxed(Dtlz5<M>::create(n));
    if (name == "dtlz6") return boxed(Dtlz6<M>::create(n));
    if (name == "dtlz7") return boxed(Dtlz7<M>::create(n));
    if (name == "convex_dtlz2") return boxed(ConvexDtlz2<M>::create(n));
    if (name == "scaled_dtlz1") return boxed(ScaledDtlz1<M>::create(n).with_factor(extra));
    if (name == "scaled_dtlz2") return boxed(ScaledDtlz2<M>::create(n).with_factor(extra));
    if (name == "inverted_dtlz1") return boxed(InvertedDtlz1<M>::create(n));
    // These types have exactly two objectives, so their boxed pointers fit the return type only
    // when M is 2. The branch must be discarded at compile time; an ordinary if would not compile
    // for other M. Problems built without n ignore the given variable count.
    if constexpr (M == 2) {
        if (name == "zdt1") return boxed(Zdt1::create(n));
        if (name == "zdt2") return boxed(Zdt2::create(n));
        if (name == "zdt3") return boxed(Zdt3::create(n));
        if (name == "zdt4") return boxed(Zdt4::create(n));
        if (name == "zdt6") return boxed(Zdt6::create(n));
        if (name == "fon") return boxed(FonsecaFleming::create(n));
        if (name == "kur") return boxed(Kursawe::create(n));
        if (name == "bnh") return boxed(Bnh());
        if (name == "srn") return boxed(Srn());
        if (name == "constr") return boxed(Constr());
        if (name == "osy") return boxed(Osy());
        if (name == "tnk") return boxed(Tnk());
        if (name == "pol") return boxed(Poloni());
        if (name == "sch1") return boxed(Schaffer1());
        if (name == "sch2") return boxed(Schaffer2());
    }
    if constexpr (M == 3) {
        if (name == "vnt1") return boxed(Viennet1());
        if (name == "vnt2") return boxed(Viennet2());
        if (name == "vnt3") return boxed(Viennet3());
    }
    return nullptr;
}

void print_row(const double* values, std::size_t count) {
    // The blank goes before each value except the first, so a row has no trailing blank. Seventeen
    // significant digits let a reader recover the exact double.
    for (std::size_t i = 0; i < count; ++i) std::printf(i == 0 ? "%.17g" : " %.17g", values[i]);
    std::printf("\n");
}

template <class Kind, std::size_t M>
int front(const MultiProblem<Kind, M>& problem, std::uint64_t count) {
    const auto sample = problem.optimal_front(count);
    // A problem without a sampled front prints the word absent, which the reader can tell from an
    // empty sample that prints nothing. Both end with exit code 0.
    if (!sample) {
        std::printf("absent\n");
        return 0;
    }
    for (const auto& p : *sample) print_row(p.data(), M);
    return 0;
}

template <std::size_t M>
int evaluate(const RealProblem<M>& problem) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<double> x;
        // strtod also accepts inf and nan, which reading doubles from the stream does not reliably
        // do. A token that is no number becomes 0.
        for (std::string token; in >> token;) x.push_back(std::strtod(token.c_str(), nullptr));
        const auto f = problem.evaluate(x);
        // The row order is fixed: M objectives, then the violation, then the inequality values, so
        // a reader needs M to split it.
        std::vector<double> row(f.values.begin(), f.values.end());
        row.push_back(f.violation);
        for (double g : problem.constraints(x).inequalities) row.push_back(g);
        print_row(row.data(), row.size());
    }
    return 0;
}

int zdt5(const std::string& mode, std::uint64_t bits, std::uint64_t substrings, std::uint64_t count) {
    const Zdt5 problem = Zdt5::create(bits, substrings);
    if (mode == "front") return front(problem, count);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<bool> values;
        // Reading stops at the first token that is not an integer, and any nonzero value sets the
        // bit. Blanks are required: 0110 would be read as the single value 110.
        for (int v; in >> v;) values.push_back(v != 0);
        // The genome gets its length from the line read, not from the bits argument.
        BinaryGenome genome = Binary::zeros(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) genome.set(i, values[i]);
        const auto f = problem.evaluate(genome);
        const double row[] = {f.values[0], f.values[1], f.violation};
        print_row(row, 3);
    }
    return 0;
}

template <std::size_t M>
int run(const std::string& mode, const std::string& name, std::uint64_t n, double extra) {
    const auto problem = make<M>(name, n, extra);
    if (!problem) {
        std::fprintf(stderr, "unknown problem %s for %zu objectives\n", name.c_str(), M);
        return 2;
    }
    // In front mode the fifth argument is the point count, already parsed as a double, so it is
    // cut to a whole number here. Any mode other than front evaluates.
    if (mode == "front") return front(*problem, static_cast<std::uint64_t>(extra));
    return evaluate(*problem);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: mo_eval_cli evaluate|front PROBLEM OBJECTIVES VARIABLES [EXTRA|COUNT]\n");
        return 2;
    }
    const std::string mode = argv[1], name = argv[2];
    const int m = std::atoi(argv[3]);
    const std::uint64_t n = std::strtoull(argv[4], nullptr, 10);
    // Without a fifth argument, 10 serves as the scaling factor, the front's point count or ZDT5's
    // substring count, depending on the call.
    const double extra = argc > 5 ? std::strtod(argv[5], nullptr) : 10.0;
    try {
        if (name == "zdt5") {
            // For ZDT5 the fifth argument is already the substring count, so the point count moves
            // to the sixth and defaults to 0.
            const std::uint64_t count = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0;
            return zdt5(mode, n, static_cast<std::uint64_t>(extra), count);
        }
        // The objective count is a template parameter, so each supported value needs its own case.
        // Text that is not a number parses as 0 and ends in the default branch.
        switch (m) {
        case 2: return run<2>(mode, name, n, extra);
        case 3: return run<3>(mode, name, n, extra);
        case 4: return run<4>(mode, name, n, extra);
        case 5: return run<5>(mode, name, n, extra);
        case 6: return run<6>(mode, name, n, extra);
        default: std::fprintf(stderr, "2 to 6 objectives\n"); return 2;
        }
    } catch (const std::exception& e) {
        // Exceptions, for instance from building or evaluating a problem, exit with 1, while wrong
        // usage and unknown names exit with 2.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
