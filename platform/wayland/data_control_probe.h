// Which data-control protocol the compositor offers: the one way for a Wayland client to
// follow and set the clipboard while it has no focus.
#pragma once

#include <chrono>
#include <string_view>

namespace layer::wayland {

// The protocols, newest first, with the interface version the layer asks for.
struct DataControlProtocol {
    std::string_view manager;
    unsigned version;
};
constexpr DataControlProtocol EXT_DATA_CONTROL = {"ext_data_control_manager_v1", 1};
constexpr DataControlProtocol WLR_DATA_CONTROL = {"zwlr_data_control_manager_v1", 2};

// How long start-up waits for the compositor's list of globals.
constexpr std::chrono::milliseconds PROBE_TIMEOUT{500};

// Asks the compositor WAYLAND_DISPLAY names, on a connection of its own that lasts only the
// question. False when there is none, it offers neither manager, or it did not answer in time.
bool CompositorOffersDataControl(std::chrono::milliseconds timeout = PROBE_TIMEOUT);

} // namespace layer::wayland
