// The application icon: an open book lying flat, cream pages, a red ribbon
// bookmark down the middle, a small landscape on the left page and two small
// picture frames (a figure and a house) on the right page.
#pragma once

#include "scene.h"

namespace makeicon {

// The full drawing, in a 256-unit square, for 48 px and up and for the SVG.
// With a grid size, the frames, pictures, text lines and ribbon are put on
// whole pixels of that size (and the text thinned to three lines below 64 px);
// with 0 the geometry is left as drawn.
Scene detailedBook(int gridSize);

// The designs drawn pixel by pixel for 16, 22, 24 and 32 px; a null image
// for any other size.
QImage pixelBook(int size);

// The 32-px design in black and white, for the 1-bit image.
QImage monochromeBook();

} // namespace makeicon
