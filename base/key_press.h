// A key press in the core's own terms. Keys arrive here already translated
// from the toolkit's codes at the platform edge, so the keyboard rules can
// be tested without a GUI.
#pragma once

namespace base {

enum class Key { Other, Tab, Enter, Escape, F1, Space, Letter, Digit, Left, Right, Up, Down };

struct KeyPress {
    Key key = Key::Other;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // For Letter and Digit: which one, as an upper-case ASCII letter or digit.
    char character = 0;
};

} // namespace base
