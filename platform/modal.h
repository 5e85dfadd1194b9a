// Inside the layer: the modal loops it runs (dialogs, message boxes), innermost last, so a
// test can answer them as they open.
#pragma once

#include "platform/testing.h"

#include <functional>

namespace layer {

// A modal loop has started; `end` ends it with a result, as the user's answer would.
void modalStarted(const ModalInfo& info, std::function<void(int)> end);
void modalEnded();

} // namespace layer
