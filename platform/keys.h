// Translation of the toolkit's key events into the core's own key values, so
// that the keyboard rules can be tested without a GUI.
#pragma once

#include "app/core/key_press.h"

class QKeyEvent;

namespace platform {

core::KeyPress translateKey(const QKeyEvent& event);

} // namespace platform
