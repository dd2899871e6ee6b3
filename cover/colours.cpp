/*
 * Turns a stored background colour into a Qt colour, taking the button-face value from the
 * desktop.
 */
#include "colours.h"

#include "platform/desktop.h"

namespace cover {

QColor backgroundColour(base::Colour c)
{
    // Any other value is read as 0x00BBGGRR by fromColourRef.
    return c == base::kButtonFace ? platform::buttonFaceColour() : fromColourRef(c);
}

} // namespace cover
