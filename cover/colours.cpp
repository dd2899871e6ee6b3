#include "colours.h"

#include "platform/desktop.h"

namespace cover {

QColor backgroundColour(core::Colour c)
{
    return c == core::kButtonFace ? platform::buttonFaceColour() : fromColourRef(c);
}

} // namespace cover
