#pragma once
// Folder run/control/ (layer 7, run): the running-control handle's core. A run with a
// `control` lends its algorithm to a RunningSlot for the length of each control call;
// the host's handle reaches it only through Controllable, one operation at a time,
// under the slot's lock. The operations of each algorithm type are the static members
// of its Control<A> specialisation (control/<family>.hpp, defined once in
// control/<family>.cpp); a type without one keeps `control` refused. Uses run/pieces/
// (what a change builds from its record, as the routes do) and the layers below; never
// the rest of run/, whose routes compile each algorithm's control, nor the host.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::model {
struct GaussianProcess;
}

namespace quorlane::run {

// A refusal of an operation: outside a control call (the host raises RuntimeError), or
// any other (ValueError), with the message as the user sees it.
struct ControlError {
    bool outside_call = false;
    std::string message;
};

template <class T>
using ControlResult = std::expected<T, ControlError>;
using ControlStatus = std::expected<void, ControlError>;

inline std::unexpected<ControlError> refuse(std::string message) {
    return std::unexpected(ControlError{false, std::move(message)});
}

// "the algorithm has no setting `{}` to control"
std::unexpected<ControlError> no_setting(std::string_view name);

// Points borrowed from the host for one call: a point per row, a gene per column,
// strides in bytes; read element by element (the host's buffer may be unaligned).
struct PointRows {
    const char* data = nullptr;
    std::size_t rows = 0, cols = 0;
    std::ptrdiff_t row_stride = 0, col_stride = 0;
    double at(std::size_t r, std::size_t c) const;
};

// What the handle reaches, whatever the algorithm type.
class Controllable {
public:
    virtual ~Controllable() = default;
    virtual ControlResult<std::string> get(std::string_view name) = 0;
    virtual ControlStatus set(std::string_view name, std::string_view value) = 0;
    virtual ControlStatus reevaluate() = 0;
    // Null: the algorithm has no model.
    virtual ControlResult<std::shared_ptr<const model::GaussianProcess>> model() = 0;
    virtual ControlResult<std::vector<double>> acquisition(const PointRows& points) = 0;
    virtual ControlResult<std::vector<double>> feasibility(const PointRows& points) = 0;
};

// One byte: 0 free, 1 held, 2 held with sleepers. Never held while Python code runs
// or while a thread waits for the interpreter lock, so it cannot deadlock with it.
class SlotLock {
public:
    void lock() {
        std::uint8_t expected = 0;
        if (state_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
        // Mark the byte contended before sleeping, so that the holder wakes someone.
        while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
    }
    void unlock() {
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    std::atomic<std::uint8_t> state_{0};
};

class SlotGuard {
public:
    explicit SlotGuard(SlotLock& lock) : lock_(&lock) { lock_->lock(); }
    ~SlotGuard() { lock_->unlock(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    SlotLock* lock_;
};

// The operations of algorithm type A. The primary template marks a type without them.
template <class A>
struct Control {
    static constexpr bool absent = true;
};

template <class A>
concept Controlled = !requires { Control<A>::absent; };

// model, acquisition and feasibility of every type without a model.
struct NoModel {
    template <class A>
    static ControlResult<std::shared_ptr<const model::GaussianProcess>> model(A&) {
        return nullptr;
    }
    template <class A>
    static ControlResult<std::vector<double>> acquisition(A&, const PointRows&) {
        return refuse("the algorithm has no acquisition function");
    }
    template <class A>
    static ControlResult<std::vector<double>> feasibility(A&, const PointRows&) {
        return refuse("the algorithm has no model of the constraints");
    }
};

// get and set of the types with no setting under control.
ControlResult<std::string> no_settings_get(std::string_view name);
ControlStatus no_settings_set(std::string_view name);

std::unexpected<ControlError> outside_control_call();

// Lends the run's algorithm to its slot for exactly the span of the host's call, which
// may start only once the host holds what serialises it with the handle's users.
class Lender {
public:
    virtual void lend() = 0;
    virtual void take_back() = 0;

protected:
    ~Lender() = default;
};

// lend() ... take_back() for a scope, also when the scope is left by an exception.
class LentScope {
public:
    explicit LentScope(Lender& lender) : lender_(&lender) { lender_->lend(); }
    ~LentScope() { lender_->take_back(); }
    LentScope(const LentScope&) = delete;
    LentScope& operator=(const LentScope&) = delete;

private:
    Lender* lender_;
};

// The run's algorithm while a control call lasts: a borrowed pointer set and cleared
// under the lock (nothing is copied or moved), null at every other time.
template <Controlled A>
class RunningSlot final : public Controllable {
public:
    class Lending final : public Lender {
    public:
        Lending(RunningSlot& slot, A& algorithm) : slot_(&slot), algorithm_(&algorithm) {}
        void lend() override { slot_->place(algorithm_); }
        void take_back() override { slot_->place(nullptr); }

    private:
        RunningSlot* slot_;
        A* algorithm_;
    };

    ControlResult<std::string> get(std::string_view name) override {
        return with([&](A& a) { return Control<A>::get(a, name); });
    }
    ControlStatus set(std::string_view name, std::string_view value) override {
        return with([&](A& a) { return Control<A>::set(a, name, value); });
    }
    ControlStatus reevaluate() override {
        return with([&](A& a) { return Control<A>::reevaluate(a); });
    }
    ControlResult<std::shared_ptr<const model::GaussianProcess>> model() override {
        return with([&](A& a) { return Control<A>::model(a); });
    }
    ControlResult<std::vector<double>> acquisition(const PointRows& points) override {
        return with([&](A& a) { return Control<A>::acquisition(a, points); });
    }
    ControlResult<std::vector<double>> feasibility(const PointRows& points) override {
        return with([&](A& a) { return Control<A>::feasibility(a, points); });
    }

private:
    void place(A* algorithm) {
        SlotGuard guard(lock_);
        algorithm_ = algorithm;
    }

    // The guard releases the lock on every way out, an internal failure included.
    template <class F>
    auto with(F&& operation) -> decltype(operation(std::declval<A&>())) {
        SlotGuard guard(lock_);
        if (algorithm_ == nullptr) return outside_control_call();
        return operation(*algorithm_);
    }

    SlotLock lock_;
    A* algorithm_ = nullptr;
};

}  // namespace quorlane::run
