#pragma once
// The ZDT problems: two objectives, ZDT1 to ZDT4 and ZDT6 on real genes in [0, 1] (ZDT4's
// later genes in [-5, 5]) and ZDT5 on a bit string.
//
// E. Zitzler, K. Deb and L. Thiele, "Comparison of multiobjective evolutionary
// algorithms: empirical results", Evolutionary Computation 8(2), 173-195, 2000.
//
// Every real problem computes f1 from x1, g from the genes 2 .. m of the genome it is
// given (m its own length) and f2 from both; nothing is clamped.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

// What the five real ZDT problems share: at least 2 genes.
class ZdtProblem : public RealProblem<2> {
public:
    std::uint64_t variables() const { return variables_; }
    Real bounds() const override;  // n genes in [0, 1]
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::optional<Point2> ideal_point() const override { return zeros<2>(); }
    std::optional<Point2> nadir_point() const override { return ones<2>(); }

protected:
    // Stops with "{name} needs at least 2 variables" when n < 2.
    ZdtProblem(std::string_view name, std::uint64_t variables);
    std::uint64_t variables_;
};

class Zdt1 final : public ZdtProblem {
public:
    static Zdt1 create(std::uint64_t variables) { return Zdt1(variables); }
    std::string_view name() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;

private:
    explicit Zdt1(std::uint64_t variables);
};

class Zdt2 final : public ZdtProblem {
public:
    static Zdt2 create(std::uint64_t variables) { return Zdt2(variables); }
    std::string_view name() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;

private:
    explicit Zdt2(std::uint64_t variables);
};

class Zdt3 final : public ZdtProblem {
public:
    static Zdt3 create(std::uint64_t variables) { return Zdt3(variables); }
    std::string_view name() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;
    // k points evenly spaced in f1 over the five pieces of the front.
    static std::vector<Point2> front_sample(std::uint64_t k);

private:
    explicit Zdt3(std::uint64_t variables);
};

class Zdt4 final : public ZdtProblem {
public:
    static Zdt4 create(std::uint64_t variables) { return Zdt4(variables); }
    std::string_view name() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    Real bounds() const override;  // gene 1 in [0, 1], the others in [-5, 5]

private:
    explicit Zdt4(std::uint64_t variables);
};

class Zdt6 final : public ZdtProblem {
public:
    static Zdt6 create(std::uint64_t variables) { return Zdt6(variables); }
    std::string_view name() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;

private:
    explicit Zdt6(std::uint64_t variables);
};

// ZDT5: x1 of b bits, then s substrings of 5 bits; the genome has exactly b + 5 s bits.
class Zdt5 final : public MultiProblem<Binary, 2> {
public:
    // b >= 1, s >= 1 and b + 5 s <= 2^24, or InternalFailure.
    static Zdt5 create(std::uint64_t first_bits, std::uint64_t substrings);

    std::uint64_t first_bits() const { return first_bits_; }
    std::uint64_t substrings() const { return substrings_; }

    std::string_view name() const override;
    Binary bounds() const override;
    // A genome of another length stops with InternalFailure.
    MultiFitness evaluate(const BinaryGenome& genome) const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    std::optional<std::vector<Point2>> optimal_front(std::uint64_t points) const override;
    std::optional<Point2> ideal_point() const override;
    std::optional<Point2> nadir_point() const override;

    // The ones in x1, then in each substring in order.
    std::vector<std::uint64_t> substring_ones(const BinaryGenome& genome) const;
    // The b + 1 Pareto-optimal points (j + 1, s / (j + 1)), j = 0 .. b.
    std::vector<Point2> front_points() const;

private:
    Zdt5(std::uint64_t first_bits, std::uint64_t substrings) : first_bits_(first_bits), substrings_(substrings) {}
    std::uint64_t first_bits_;
    std::uint64_t substrings_;
};

}  // namespace quorlane::multi::problems
