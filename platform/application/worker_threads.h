// Inside the layer: the worker threads of CWorkerThread (platform/worker.h) at the program's end.
#pragma once

namespace layer {

// Asks every job that still runs to stop, also those given up, and waits until their threads
// have ended: none outlives the toolkit it posts its end to.
void FinishWorkerThreads();

} // namespace layer
