// Colours as stored (0x00BBGGRR) turned into Qt colours.
#pragma once

#include "base/value.h"

#include <QColor>

namespace cover {

inline QColor fromColourRef(base::Colour c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A background colour: 0xFF000000 stands for the button-face colour.
QColor backgroundColour(base::Colour c);

} // namespace cover
