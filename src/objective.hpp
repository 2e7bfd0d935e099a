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

// The senses of 2 to 6 objectives: the count and a fixed-capacity array, as
// ObjectiveValues holds their values, so that an algorithm's type does not depend on
// its objective count. Slots past the count take part in nothing.
class ObjectiveSenses {
public:
    static constexpr std::size_t capacity = 6;

    ObjectiveSenses() = default;
    template <std::size_t N>
    ObjectiveSenses(const std::array<Objective, N>& senses) {  // NOLINT: an array is its senses
        static_assert(N >= 2 && N <= capacity, "2 to 6 objectives");
        assign(senses.data(), N);
    }
    ObjectiveSenses(std::initializer_list<Objective> senses) { assign(senses.begin(), senses.size()); }
    explicit ObjectiveSenses(std::span<const Objective> senses) { assign(senses.data(), senses.size()); }

    std::size_t size() const { return count_; }
    Objective operator[](std::size_t k) const { return slots_[k]; }
    const Objective* begin() const { return slots_.data(); }
    const Objective* end() const { return slots_.data() + count_; }
    std::span<const Objective> span() const { return {slots_.data(), count_}; }
    // The senses as the kernels compiled for K take them; K is the count.
    template <std::size_t K>
    std::span<const Objective, K> fixed() const {
        QUORLANE_ENSURE(count_ == K, "a kernel runs for the objective count of its senses");
        return std::span<const Objective, K>(slots_.data(), K);
    }

    // The same as an array, where an algorithm compiled for K keeps them.
    template <std::size_t K>
    operator std::array<Objective, K>() const {  // NOLINT: the senses are their array
        QUORLANE_ENSURE(count_ == K, "an array of senses holds the objective count");
        std::array<Objective, K> out;
        for (std::size_t k = 0; k < K; ++k) out[k] = slots_[k];
        return out;
    }

    friend bool operator==(const ObjectiveSenses& a, const ObjectiveSenses& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t k = 0; k < a.count_; ++k)
            if (a.slots_[k] != b.slots_[k]) return false;
        return true;
    }

private:
    void assign(const Objective* first, std::size_t count) {
        QUORLANE_ENSURE(count >= 2 && count <= capacity, "2 to 6 objective senses");
        count_ = static_cast<std::uint8_t>(count);
        for (std::size_t k = 0; k < count; ++k) slots_[k] = first[k];
    }

    std::array<Objective, capacity> slots_{};
    std::uint8_t count_ = 0;
};

}  // namespace quorlane
