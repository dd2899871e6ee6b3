#include "key_rules.h"

namespace core {

KeyAction applyKeyRules(const KeyPress& key, const KeyContext& ctx)
{
    // Tab and Esc belong to the window whatever the focused control claims.
    if (key.key == Key::Tab && !key.ctrl && !key.alt)
        return key.shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
    if (key.key == Key::Escape && !key.shift && !key.ctrl && !key.alt)
        return ctx.escCloses ? KeyAction::Close : KeyAction::PassOn;
    // Ctrl+Shift+C copies the cover from anywhere, edit boxes included;
    // plain Ctrl+C stays with the focused control.
    if (key.key == Key::Letter && key.character == 'C' && key.ctrl && key.shift && !key.alt)
        return KeyAction::CopyCover;
    if (ctx.focusClaimsKey)
        return KeyAction::PassOn;
    switch (key.key) {
    case Key::Enter:
        if (key.ctrl || key.alt)
            return KeyAction::PassOn;
        if (ctx.focusIsDefaultButton)
            return KeyAction::ClickFocused;
        if (ctx.enterMovesFocus)
            return key.shift ? KeyAction::FocusPrevious : KeyAction::FocusNext;
        if (ctx.hasDefaultButton)
            return KeyAction::ClickDefault;
        return KeyAction::PassOn;
    case Key::F1:
        return ctx.f1OpensHelp ? KeyAction::OpenHelp : KeyAction::PassOn;
    default:
        // Alt with a letter or digit looks for a caption marking that
        // character; no caption here carries such a mark, so it goes on.
        return KeyAction::PassOn;
    }
}

} // namespace core
