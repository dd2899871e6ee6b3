// The main window's keyboard rules, which see every key press before the
// focused control does.
#pragma once

#include "base/key_press.h"

namespace app::core {

struct KeyContext {
    // The focused control's kind claims this key for itself (Enter in a
    // multi-line edit box that is not read-only).
    bool focusClaimsKey = false;
    // The focused control is an enabled push button of button type 1.
    bool focusIsDefaultButton = false;
    // Some enabled button of type 1 exists (the first in entry order is meant).
    bool hasDefaultButton = false;
    bool enterMovesFocus = false;
    bool escCloses = true;
    bool f1OpensHelp = false;
};

enum class KeyAction {
    PassOn, // the key goes on to the focused control
    FocusNext,
    FocusPrevious,
    ClickFocused, // raise the focused button's clicked event
    ClickDefault, // raise the first default button's clicked event
    Close, // ask the window to close
    OpenHelp,
    CopyCover, // put the composed cover on the clipboard as a picture
    SaveCover, // save the composed cover as a picture file
    PasteIllustration, // show the clipboard's picture in the illustration frame
};

KeyAction applyKeyRules(const base::KeyPress& key, const KeyContext& ctx);

} // namespace app::core
