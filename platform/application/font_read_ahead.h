// Inside the toolkit layer: the desktop's font configuration read ahead, on a thread of its
// own, while Qt connects to the display.
//
// The first window measures its dialog font before it can be shown, and that first font
// reads the desktop's font configuration (fontconfig: its files and font caches, a hundred
// files and more), which nothing in Qt's own start needs. What is read is the process's one,
// as if it had been read on the main thread; where it cannot be read, it is read again when
// the font is first used and reported as it would be. (Qt's font database is filled from it
// on the main thread while the session bus answers the claim: session/instance.h.)
#pragma once

#include <thread>

namespace layer::fonts {

// Runs one step on a thread of its own from construction; Wait() (or the destructor) waits
// for it. Where no thread can be had, the step is left to the first use of a font.
class ReadAhead {
public:
    explicit ReadAhead(void (*step)());
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    void Wait();

private:
    std::thread m_thread;
};

// Fontconfig's configuration and caches; any time, before the toolkit too.
void ReadFontConfiguration();

} // namespace layer::fonts
