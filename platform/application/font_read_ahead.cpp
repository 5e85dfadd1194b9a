#include "platform/application/font_read_ahead.h"

#include "platform/application/running_thread.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace layer::fonts {

ReadAhead::ReadAhead(void (*step)()) {
    try {
        m_thread = StartThreadBeside(step);
    } catch (const std::system_error&) {
        // Read on first use, as without the read-ahead.
    }
}

ReadAhead::~ReadAhead() {
    Wait();
}

void ReadAhead::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

void ReadFontConfiguration() {
    // Sets the process's configuration once; Qt's own call later finds it.
    FcInit();
}

} // namespace layer::fonts
