// The program's copies served from a thread of their own, on an X connection of their own: a
// program reading one is served at the X server's pace even while the window lays out, paints
// or transforms a large text, and nothing a reader does ever reaches the UI thread. The thread
// runs one SelectionOwner for each selection the program has copied to (CLIPBOARD; PRIMARY
// takes the same call), and shares the copies' bytes with the rest of the program: they are
// never written to, only read.
#pragma once

#include "platform/clipboard/backend.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace layer::x11 {

class SelectionServer {
public:
    // A server on a new connection to the display X11 programs use; null when it cannot be
    // reached.
    static std::unique_ptr<SelectionServer> Start();
    // Stops the thread; the copies go with its connection.
    ~SelectionServer();
    SelectionServer(const SelectionServer&) = delete;
    SelectionServer& operator=(const SelectionServer&) = delete;

    // Takes the selection for these bytes, marked as told, at the server's time given (the
    // ICCCM's time of the taking), and serves them until another program takes it. Returns at
    // once: the X server's word of the new owner comes as for any other.
    void Own(xcb_atom_t selection, std::shared_ptr<const std::string> bytes,
             clipboard::CopyMark mark, xcb_timestamp_t time);
    // Lets the selection's copy go, keeping the selection: requests are refused until the next
    // Own. Transfers under way keep their bytes until they end.
    void LetCopyGo(xcb_atom_t selection);
    // The program ends: asks the desktop's clipboard manager to keep the selection's copy, and
    // waits until the manager has taken it (served by the thread meanwhile), for deadline at
    // most. At once when there is no copy or no manager.
    void HandOver(xcb_atom_t selection, xcb_timestamp_t time, std::chrono::milliseconds deadline);
    // Whether the window is one of the server's (an owner's window: the program's own copy).
    bool IsOwnWindow(xcb_window_t window) const;

private:
    struct Shared;
    explicit SelectionServer(std::unique_ptr<Shared> shared);

    std::unique_ptr<Shared> m_shared;
};

} // namespace layer::x11
