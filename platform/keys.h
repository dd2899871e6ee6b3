// Translation of the toolkit's key events into the core's own key values, so
// that the keyboard rules can be tested without a GUI.
#pragma once

#include "base/key_press.h"

class QKeyEvent;

namespace platform {

base::KeyPress translateKey(const QKeyEvent& event);

} // namespace platform
