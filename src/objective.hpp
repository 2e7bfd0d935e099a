#pragma once
// The sense of one objective, which the configuration names and the multi-objective
// algorithms and indicators orient their points by. Layer 1 (model): it is a value
// beside the fitness records, below both the records read from JSON and the algorithms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "internal_failure.hpp"

namespace quorlane {

// "maximize", "minimize", in the order of their names.
enum class Objective : std::uint8_t { Maximize, Minimize };

// The senses of 2 to 6 objectives: the count and a fixed-capacity array, so that an
// algorithm holding them is compiled once for every count. `head<K>()` hands the
// kernels compiled for K their view.
class ObjectiveSenses {
public:
    static constexpr std::size_t capacity = 6;

    ObjectiveSenses() = default;
    ObjectiveSenses(std::initializer_list<Objective> senses) { assign(senses.begin(), senses.size()); }
    template <std::size_t N>
    ObjectiveSenses(const std::array<Objective, N>& senses) {  // NOLINT: an array is its senses
        static_assert(N <= capacity, "at most 6 objectives");
        assign(senses.data(), N);
    }
    explicit ObjectiveSenses(std::span<const Objective> senses) { assign(senses.data(), senses.size()); }
    // `count` senses (maximize), to be written in place.
    static ObjectiveSenses filled(std::size_t count) {
        ObjectiveSenses out;
        out.resize(count);
        return out;
    }

    std::size_t size() const { return count_; }
    Objective operator[](std::size_t k) const { return slots_[k]; }
    const Objective* begin() const { return slots_.data(); }
    const Objective* end() const { return slots_.data() + count_; }
    std::span<const Objective> span() const { return {slots_.data(), count_}; }
    std::span<Objective> writable() { return {slots_.data(), count_}; }
    operator std::span<const Objective>() const { return span(); }  // NOLINT: a list is its span
    template <std::size_t K>
    std::span<const Objective, K> head() const {
        QUORLANE_ENSURE(count_ == K, "the senses are read for their own count");
        return std::span<const Objective, K>(slots_.data(), K);
    }

    friend bool operator==(const ObjectiveSenses& a, const ObjectiveSenses& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t k = 0; k < a.count_; ++k)
            if (a.slots_[k] != b.slots_[k]) return false;
        return true;
    }

private:
    void resize(std::size_t count) {
        QUORLANE_ENSURE(count <= capacity, "at most 6 objective senses");
        count_ = static_cast<std::uint8_t>(count);
    }
    void assign(const Objective* first, std::size_t count) {
        resize(count);
        for (std::size_t k = 0; k < count; ++k) slots_[k] = first[k];
    }

    std::array<Objective, capacity> slots_{};
    std::uint8_t count_ = 0;
};

}  // namespace quorlane
