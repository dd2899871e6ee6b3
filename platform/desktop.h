// What the desktop offers every control: screen size, stock colours and the
// stock default GUI font.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

namespace platform {

// The full size of the primary screen in pixels (not the work area).
QSize screenSize();
// The primary screen's available area in screen coordinates: the screen less
// the desktop's panels and docks (the whole screen without a window manager).
QRect availableArea();
// Sets the C library's character locale (LC_CTYPE) to C.UTF-8, whatever the
// user's: messages, numbers and collation keep theirs. Call right after the
// QApplication exists (Qt sets the locale from the environment as it
// starts) and before any text is drawn. Two things read it:
// - the text shaper takes its language from it, once, and a Japanese,
//   Korean or Traditional Chinese one makes it pick that language's glyph
//   forms from the pan-CJK fonts, although the program's texts are
//   Simplified Chinese in faces pinned for that;
// - Xlib encodes the legacy window title (WM_NAME) in it, and under an
//   ASCII locale (LANG unset, C, a locale not generated) writes Latin-1
//   mojibake that window lists, taskbars and window tools show or match.
void useNeutralCharacterLocale();
// The colour of button faces and dialog backgrounds; follows the
// application palette, so an attached skin changes it.
QColor buttonFaceColour();
// The stock default GUI font: a Simplified Chinese sans face at 12 px.
QFont defaultGuiFont();
// The family names pinned for Chinese text, so that Han characters always
// take Simplified Chinese shapes whatever the locale.
QString sansFamily();
QString serifFamily();

} // namespace platform
