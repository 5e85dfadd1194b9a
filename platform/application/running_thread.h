// Inside the toolkit layer: a thread for start-up work done beside the main thread, started so
// that it runs at once.
//
// Linux puts a new thread on the processor of the thread that made it, where it waits until
// that one sleeps or the kernel's balancing moves one of them elsewhere: measured on these
// machines, a start-up thread often did not run for 2 ms, as long as the main thread's work
// beside it, or the two shared one processor. A thread started here is kept off its maker's
// processor for its life, which the kernel meets by moving it to another at once. It is meant
// for short work: the processor it may not use is one of many.
#pragma once

#include <functional>
#include <thread>

namespace layer {

// Like std::thread(work); throws as std::thread throws.
std::thread StartThreadBeside(std::function<void()> work);

} // namespace layer
