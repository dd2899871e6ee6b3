#include "key_rules.h"

namespace app::core {

KeyAction applyKeyRules(const base::KeyPress& key, const KeyContext& ctx)
{
    // Tab and Esc belong to the window whatever the focused control claims.
    if (key.key == base::Key::Tab && !key.ctrl && !key.alt)
        return key.shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
    if (key.key == base::Key::Escape && !key.shift && !key.ctrl && !key.alt)
        return ctx.escCloses ? KeyAction::Close : KeyAction::PassOn;
    // The cover's own keys work from anywhere, edit boxes included: Ctrl+S
    // saves it, Ctrl+Shift+C copies it, Ctrl+Shift+V pastes a picture into
    // its frame. Plain Ctrl+C and Ctrl+V stay with the focused control.
    if (key.key == base::Key::Letter && key.ctrl && !key.alt) {
        if (key.character == 'C' && key.shift)
            return KeyAction::CopyCover;
        if (key.character == 'V' && key.shift)
            return KeyAction::PasteIllustration;
        if (key.character == 'S' && !key.shift)
            return KeyAction::SaveCover;
    }
    if (ctx.focusClaimsKey)
        return KeyAction::PassOn;
    switch (key.key) {
    case base::Key::Enter:
        if (key.ctrl || key.alt)
            return KeyAction::PassOn;
        if (ctx.focusIsDefaultButton)
            return KeyAction::ClickFocused;
        if (ctx.enterMovesFocus)
            return key.shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
        if (ctx.hasDefaultButton)
            return KeyAction::ClickDefault;
        return KeyAction::PassOn;
    case base::Key::F1: return ctx.f1OpensHelp ? KeyAction::OpenHelp : KeyAction::PassOn;
    default:
        // Alt with a letter or digit looks for a caption marking that
        // character; no caption here carries such a mark, so it goes on.
        return KeyAction::PassOn;
    }
}

} // namespace app::core
