// The busy cursor while the program works on a large text, and the sign of work in the
// background while a worker thread works.
#pragma once

#include <cstddef>

namespace layer {

// Work on this many characters or more takes long enough for the user to notice.
constexpr std::size_t LONG_TEXT = std::size_t{1} << 18;

// Shows the busy cursor from now until the program is idle again (everything the work
// queued, its painting included, has been handled). Calling it again meanwhile costs nothing.
void ShowBusyCursor();

// A worker's job has started, or has ended or been given up: while any runs, the pointer over
// the program's windows shows the arrow with the busy sign (the window still takes input).
void BeginBackgroundWork();
void EndBackgroundWork();

} // namespace layer
