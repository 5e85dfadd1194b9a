// Inside the toolkit layer: the fonts of the first window read ahead, on a thread of their
// own, while the start-up does what needs no font.
//
// The first window measures its dialog font before it can be shown, and that first font
// reads the desktop's font configuration (fontconfig: its files and font caches, a hundred
// files and more) and fills Qt's font database from it. Nothing in Qt's own start needs
// either, so each is read while the main thread waits for the display and the session bus.
// Whatever is read is the process's one, as if it had been read on the main thread; where it
// cannot be read, it is read again when the font is first used and reported as it would be.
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
// Qt's font database, filled from the configuration; once the toolkit is there.
void ReadFontDatabase();

} // namespace layer::fonts
