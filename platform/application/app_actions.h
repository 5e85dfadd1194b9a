// Inside the layer: running the actions other starts of the program and the desktop ask for.
#pragma once

#include "platform/session/instance.h"

#include <string>

namespace layer {

// Runs an accepted action as its request does: once the copy made just before it has arrived,
// through the application's OnAppAction. Its asker hears how it went when OnAppAction returns,
// or, for an action held there (AfxHoldAppAction), when it ends.
void RunAppAction(const std::string& action, const session::RequestTell& tell);

} // namespace layer
