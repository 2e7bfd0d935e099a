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

// One value per objective for 2 to 6 objectives: the count and a fixed-capacity array,
// so that a type holding them does not depend on the count and the code over it is
// compiled once for every count. Slots past the count take part in nothing: size,
// iteration and equality see the first `size()` values only.
template <class T>
class PerObjective {
public:
    static constexpr std::size_t capacity = 6;

    PerObjective() = default;
    PerObjective(std::initializer_list<T> values) { assign(values.begin(), values.size()); }
    template <std::size_t N>
    PerObjective(const std::array<T, N>& values) {  // NOLINT: an array is its values
        static_assert(N <= capacity, "at most 6 objectives");
        assign(values.data(), N);
    }
    explicit PerObjective(std::span<const T> values) { assign(values.data(), values.size()); }

    std::size_t size() const { return count_; }
    void resize(std::size_t count) {
        QUORLANE_ENSURE(count <= capacity, "at most 6 objectives");
        count_ = static_cast<std::uint8_t>(count);
    }
    T& operator[](std::size_t k) { return slots_[k]; }
    T operator[](std::size_t k) const { return slots_[k]; }
    T* data() { return slots_.data(); }
    const T* data() const { return slots_.data(); }
    T* begin() { return slots_.data(); }
    T* end() { return slots_.data() + count_; }
    const T* begin() const { return slots_.data(); }
    const T* end() const { return slots_.data() + count_; }
    std::span<const T> span() const { return {slots_.data(), count_}; }

    friend bool operator==(const PerObjective& a, const PerObjective& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t k = 0; k < a.count_; ++k)
            if (!(a.slots_[k] == b.slots_[k])) return false;
        return true;
    }

protected:
    void fill_slots(T value) { slots_.fill(value); }

private:
    void assign(const T* first, std::size_t count) {
        resize(count);
        for (std::size_t k = 0; k < count; ++k) slots_[k] = first[k];
    }

    std::array<T, capacity> slots_{};
    std::uint8_t count_ = 0;
};

// The senses of the objectives. `head<K>()` hands the kernels compiled for K their view.
class ObjectiveSenses : public PerObjective<Objective> {
public:
    using PerObjective::PerObjective;

    // `count` senses (maximize), to be written in place.
    static ObjectiveSenses filled(std::size_t count) {
        ObjectiveSenses out;
        out.resize(count);
        return out;
    }

    std::span<Objective> writable() { return {data(), size()}; }
    operator std::span<const Objective>() const { return span(); }  // NOLINT: a list is its span
    template <std::size_t K>
    std::span<const Objective, K> head() const {
        QUORLANE_ENSURE(size() == K, "the senses are read for their own count");
        return std::span<const Objective, K>(data(), K);
    }
};

}  // namespace quorlane
