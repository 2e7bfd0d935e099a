#pragma once
// The particle update over a particle's genes in vector lanes; plain pointers keep the
// AVX2 unit free of library headers.

#include <cstddef>

namespace quorlane::algorithm::pso {

// One particle's rows, gene-indexed; draws holds u1, u2 of each gene in turn.
struct MoveRows {
    double* x;
    double* v;
    const double* pb;
    const double* nb;
    const double* draws;
    const double* low;
    const double* high;
    const double* limit;
};

struct MoveCoefficients {
    double inertia, c1, c2;
};

// Moves the genes from 0 on four at a time with AVX2 and returns how many it moved (a
// multiple of 4; 0 away from x86-64). Each lane has the bits of the one-gene update.
// Only for processors with AVX2.
std::size_t move_genes_avx2(const MoveRows& rows, std::size_t genes, const MoveCoefficients& k);

}  // namespace quorlane::algorithm::pso
