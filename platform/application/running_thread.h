// Inside the toolkit layer: a thread for start-up work done beside the main thread, started so
// that it runs at once.
//
// Linux puts a new thread on the processor of the thread that made it, where it waits until
// that one sleeps or the kernel's balancing moves one of them elsewhere: measured on these
// machines, a start-up thread often did not run for 2 ms, as long as the main thread's work
// beside it, or the two shared one processor. A thread started here is first kept off its
// maker's processor, which the kernel meets by moving it at once, and then given back every
// processor it may use.
#pragma once

#include <functional>
#include <thread>

namespace layer {

// Like std::thread(work); throws as std::thread throws.
std::thread StartThreadBeside(std::function<void()> work);

} // namespace layer
