// What the desktop offers every control: screen size, stock colours and the
// stock default GUI font.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

namespace platform {

// The full size of the primary screen in pixels (not the work area).
QSize screenSize();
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
