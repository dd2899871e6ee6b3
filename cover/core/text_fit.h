// Whether a laid-out caption fits its label, and the search for the largest
// font size at which it does. Qt-free: the font comes in as one glyph source
// per pixel size, so the rules can be tested with a made-up font.
//
// A caption is cut when the ink of a character lies more than half a pixel
// past the label's left or right edge (a figure of the volume's disc fills
// its label with its ink while its advance runs two pixels past), or, in a multi-line layout, when a line's box runs
// past its bottom. A single line's height is not checked: the cover's large
// type is set in labels lower than its em box (the subject's 80-pixel
// characters in a 76-pixel label), and the glyphs themselves stay inside.
#pragma once

#include "text_layout.h"

#include <functional>
#include <string_view>

namespace cover::core {

bool isCut(const TextLayout& layout, double width, double height, bool wordWrap, const GlyphSource& glyphs);

// The smallest size fitting may shrink a caption to: 60 % of its own size,
// rounded up, at least 1 pixel.
int fitFloor(int fullSize);

struct FittedText {
    int size = 0; // the pixel size the caption is drawn at
    bool cut = false; // it is cut even so
};

// The font size for a caption of a label: its own size when the caption
// fits there (or when `shrink` is off), else the largest size, in steps of
// one pixel down to fitFloor(), at which it fits. When even the floor does
// not fit, the caption keeps its own size and is cut as it would be without
// fitting. `glyphsAt` gives the font at a pixel size; it is asked for a few
// sizes only (a search by halves).
FittedText fitText(std::u32string_view caption, double width, double height, const TextFlags& flags, int fullSize,
                   bool shrink, const std::function<const GlyphSource&(int size)>& glyphsAt);

} // namespace cover::core
