/*
 * Calls the Python stage callbacks from a run that goes on without the interpreter lock, and turns
 * stage records into dicts. A callback first looks at the shared StageSlot, then takes the lock,
 * calls Python and keeps an exception in the slot instead of letting it unwind through the engine.
 * on_stage can return a failure to the run; on_stage_finished cannot, so its exception ends the
 * run at the next on_stage or is found in the slot afterwards. The slot has its own mutex, so it
 * can be asked without the interpreter lock.
 */
#include "run/stage_hooks.hpp"

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::run {

namespace staged = algorithm::continuation;

bool StageSlot::holds() const {
    std::lock_guard guard(mutex_);
    return error_.has_value();
}

// Needs the interpreter lock and a pending exception. `caught` is declared before the guard, so an
// exception that is dropped is destroyed after the mutex has been released.
void StageSlot::record_pending() {
    fitness::CaughtError caught = fitness::CaughtError::fetch();
    std::lock_guard guard(mutex_);
    if (!error_) error_ = std::move(caught);
    // A second exception (never expected: no callable is called once one is kept) is
    // dropped here, with the lock held by the caller.
}

std::optional<fitness::CaughtError> StageSlot::take() {
    std::lock_guard guard(mutex_);
    // The exchange really empties the slot; moving out of the optional would leave it engaged, and
    // `holds` would go on answering true.
    return std::exchange(error_, std::nullopt);
}

namespace {

Error callback_raised(const char* name) {
    return Error::invalid_setting(name, fmt::format("the {} callback raised an exception", name));
}

}  // namespace

Status PythonOnStage::on_stage(std::uint64_t index) {
    // Only `on_stage_finished` can have left an exception while the run goes on: one
    // from `on_stage` ends the run at once.
    if (slot_->holds()) return fail(callback_raised("on_stage_finished"));
    WithLock lock;
    try {
        Ref args = Ref::steal(check(PyTuple_New(1)));
        PyTuple_SetItem(args.get(), 0, from_u64(index).release());
        // The answer is ignored but owned, so its reference is dropped while the lock is still
        // held.
        Ref answer = Ref::steal(check(call_object(callable_.get(), args.get())));
    } catch (const PythonError&) {
        // The lock is declared outside the try block, so this handler still holds it while it
        // fetches the exception.
        slot_->record_pending();
        return fail(callback_raised("on_stage"));
    }
    return {};
}

void PythonOnStageFinished::on_stage_finished(const staged::StageRecord& record, std::span<const double> point) {
    // There is no status to return here, so the callback is just skipped once an exception is
    // kept.
    if (slot_->holds()) return;
    WithLock lock;
    try {
        Ref dict = stage_finished_dict(record);
        Ref array = to_array(point);
        Ref args = Ref::steal(check(PyTuple_New(2)));
        PyTuple_SetItem(args.get(), 0, dict.release());
        PyTuple_SetItem(args.get(), 1, array.release());
        Ref answer = Ref::steal(check(call_object(callable_.get(), args.get())));
    } catch (const PythonError&) {
        slot_->record_pending();
    }
}

Ref stage_finished_dict(const staged::StageRecord& record) {
    Ref dict = Ref::steal(check(PyDict_New()));
    auto put = [&](const char* key, Ref value) {
        if (PyDict_SetItemString(dict.get(), key, value.get()) != 0) throw PythonError{};
    };
    put("index", from_u64(record.index));
    put("generations", from_u64(record.generations));
    put("evaluations", from_u64(record.evaluations));
    // NaN is unequal to itself, so a NaN fitness becomes None, while 1.5 stays 1.5.
    const bool valued = record.best_fitness == record.best_fitness;
    put("best_fitness", valued ? from_f64(record.best_fitness) : Ref::borrow(Py_None));
    put("end", from_string(record.by_budget ? "generations" : "finished"));
    return dict;
}

Ref stage_dicts(const std::vector<staged::StageRecord>& records) {
    // The list starts with null slots, each filled by a call that takes over the new dict's
    // reference. If a dict fails midway, the Ref frees the partly filled list.
    Ref list = Ref::steal(check(PyList_New(static_cast<Py_ssize_t>(records.size()))));
    for (std::size_t i = 0; i < records.size(); ++i)
        PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), stage_finished_dict(records[i]).release());
    return list;
}

}  // namespace quorlane::py::run
