#pragma once
// Long work of the core with the interpreter lock released, stopped by Ctrl-C. The work
// runs on a thread of its own while the calling thread, the one that runs signal
// handlers, looks for pending signals every 50 ms; a handler's exception
// (KeyboardInterrupt) sets the flag the work watches and is raised once the work ended.

#include <atomic>
#include <functional>

namespace quorlane::py {

// Runs `work(cancel)`, called with the interpreter lock held. Whatever the work throws
// is rethrown; otherwise, when a signal handler raised, throws PythonError with that
// exception set. The work sees `cancel` set once the interrupt has come and should end
// soon after; it never touches Python.
void run_interruptibly(const std::function<void(const std::atomic<bool>& cancel)>& work);

}  // namespace quorlane::py
