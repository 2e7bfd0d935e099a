#pragma once
// The GP genome representation (layer 4: the algorithms' view of trees): a primitive set,
// the depth and size limits of a tree, and how random trees are drawn.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "error.hpp"
#include "gp/genome_key.hpp"
#include "gp/primitives.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::gp::representation {

inline constexpr std::uint64_t max_limit = std::uint64_t{1} << 24;

struct Init {
    enum class Method : std::uint8_t { Full, Grow, RampedHalfAndHalf };
    Method method = Method::RampedHalfAndHalf;
    std::uint64_t low = 2;  // the depths, an inclusive range
    std::uint64_t high = 6;

    bool empty() const { return low > high; }
    // The depth, then whether the tree is grown (the ramped coin is one 32-bit word).
    static std::pair<std::uint64_t, bool> draw(const Init& init, StreamRng& rng);
    friend bool operator==(const Init&, const Init&) = default;
};

// The checks and the drawing, shared by every operation type.
Status check(const Tables& set, const Init& init, std::uint64_t max_depth, std::uint64_t max_size);
Status validate(const Tables& set, std::uint64_t max_depth, std::uint64_t max_size, const Tree& tree);
Tree random_tree(const Tables& set, const Init& init, std::uint64_t max_size, StreamRng& rng);

template <class Operation>
class Gp {
public:
    // As a genome kind of the population algorithms: trees, drawn and checked as below.
    using Genome = Tree;

    // No set yet: only a place that a checkpoint reader fills; a run never starts from one.
    Gp() : max_depth_(0), max_size_(0) {}

    static Result<Gp> create(PrimitiveSet<Operation> primitives, Init init, std::uint64_t max_depth,
                           std::uint64_t max_size) {
        if (auto ok = check(primitives, init, max_depth, max_size); !ok) return fail(std::move(ok.error()));
        return Gp(std::move(primitives), init, max_depth, max_size);
    }

    static Status validate(const Gp& gp, const Tree& tree) {
        return representation::validate(gp.primitives_, gp.max_depth_, gp.max_size_, tree);
    }
    static Tree random_tree(const Gp& gp, StreamRng& rng) {
        return representation::random_tree(gp.primitives_, gp.init_, gp.max_size_, rng);
    }

    Tree random_genome(StreamRng& rng) const { return random_tree(*this, rng); }
    Status validate(const Tree& tree) const { return validate(*this, tree); }

    const PrimitiveSet<Operation>& primitives() const { return primitives_; }
    const Init& init() const { return init_; }
    std::uint64_t max_depth() const { return max_depth_; }
    std::uint64_t max_size() const { return max_size_; }

    friend bool operator==(const Gp&, const Gp&) = default;

private:
    Gp(PrimitiveSet<Operation> p, Init i, std::uint64_t d, std::uint64_t s)
        : primitives_(std::move(p)), init_(i), max_depth_(d), max_size_(s) {}

    PrimitiveSet<Operation> primitives_;
    Init init_;
    std::uint64_t max_depth_;
    std::uint64_t max_size_;
};

}  // namespace quorlane::gp::representation
