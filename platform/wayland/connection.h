// A Wayland connection of the layer's own, beside the one Qt keeps: the compositor's globals
// and a round trip that gives up after a while, so that a compositor that does not answer
// never holds the program up. No Qt here.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_registry;

namespace layer::wayland {

// One global the compositor announced.
struct Global {
    std::uint32_t name;
    std::string interface;
    std::uint32_t version;
};

// A connection to the compositor WAYLAND_DISPLAY names (wayland-0 without it), and its
// registry. The globals arrive with the first round trip.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether there is a compositor at the other end, and the connection has not failed.
    bool IsConnected() const;
    wl_display* Display() const { return m_display; }
    wl_registry* Registry() const { return m_registry; }

    // Sends what is queued and handles what comes back until the compositor has answered all
    // of it. False when it did not within timeout, or the connection failed.
    bool RoundTrip(std::chrono::milliseconds timeout);
    // Reads and handles whatever the compositor has sent, without waiting. False when the
    // connection failed.
    bool ReadEvents();
    // Sends what is queued without waiting. False when the connection failed; a full socket
    // leaves the rest queued, and WantsToWrite() says so.
    bool Flush();
    bool WantsToWrite() const { return m_wantsToWrite; }
    // The connection's socket, for the event loop to watch.
    int FileDescriptor() const;

    // The global of that interface, or null when the compositor offers none.
    const Global* Find(std::string_view interface) const;

private:
    static void Announced(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t version);
    static void Removed(void* data, wl_registry* registry, std::uint32_t name);
    // Reads and handles events until answered is set, for at most timeout.
    bool WaitFor(const bool& answered, std::chrono::milliseconds timeout);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    std::vector<Global> m_globals;
    bool m_wantsToWrite = false;
};

} // namespace layer::wayland
