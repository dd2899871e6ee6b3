/*
 * Maps a Qt key event to a base::KeyPress. The modifiers are copied, a fixed set of keys is named,
 * and letters and digits are carried with their character. Any other key leaves key and character
 * as a fresh KeyPress has them.
 */
#include "keys.h"

#include <QKeyEvent>

namespace platform {

base::KeyPress translateKey(const QKeyEvent& event)
{
    base::KeyPress k;
    const auto mods = event.modifiers();
    k.shift = mods & Qt::ShiftModifier;
    k.ctrl = mods & Qt::ControlModifier;
    k.alt = mods & Qt::AltModifier;
    const int key = event.key();
    switch (key) {
    case Qt::Key_Tab: k.key = base::Key::Tab; break;
    // Qt reports Shift+Tab as Key_Backtab, so it becomes Tab with shift set, even if the modifier
    // flags lack Shift.
    case Qt::Key_Backtab:
        k.key = base::Key::Tab;
        k.shift = true;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k.key = base::Key::Enter; break;
    case Qt::Key_Escape: k.key = base::Key::Escape; break;
    case Qt::Key_F1: k.key = base::Key::F1; break;
    case Qt::Key_Space: k.key = base::Key::Space; break;
    case Qt::Key_Left: k.key = base::Key::Left; break;
    case Qt::Key_Right: k.key = base::Key::Right; break;
    case Qt::Key_Up: k.key = base::Key::Up; break;
    case Qt::Key_Down: k.key = base::Key::Down; break;
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            k.key = base::Key::Letter;
            // Qt's letter codes run in order from Key_A, so the character is always upper case,
            // with or without Shift; e.g. Key_C gives 'C'.
            k.character = static_cast<char>('A' + (key - Qt::Key_A));
        } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            k.key = base::Key::Digit;
            k.character = static_cast<char>('0' + (key - Qt::Key_0));
        }
        break;
    }
    return k;
}

} // namespace platform
