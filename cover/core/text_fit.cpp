#include "text_fit.h"

#include <cmath>

namespace cover::core {

namespace {

// Advances are sums of fractions: lines that exactly fill their label must
// not count as cut by rounding noise.
constexpr double kSlack = 1e-3;
// Ink within half a pixel past an edge loses at most a faint fringe of
// antialiasing there.
constexpr double kInkSlack = 0.5;

bool leavesInk(char32_t c)
{
    return !(c <= U' ' || c == 0x7F || c == U'\u3000');
}

} // namespace

bool isCut(const TextLayout& layout, double width, double height, bool wordWrap, const GlyphSource& glyphs)
{
    const double lineHeight = layout.metrics.height();
    for (const LaidLine& line : layout.lines) {
        if (wordWrap && line.top + lineHeight > height + kSlack)
            return true;
        // Characters follow one another rightwards: the first and the last
        // with ink are the ones that can pass an edge. Only theirs is asked
        // for, which for a real font means reading an outline.
        const PlacedChar* first = nullptr;
        const PlacedChar* last = nullptr;
        for (const PlacedChar& pc : line.chars)
            if (leavesInk(pc.c)) {
                if (!first)
                    first = &pc;
                last = &pc;
            }
        if (!first)
            continue;
        if (first->x + glyphs.ink(first->c).left < -kInkSlack
            || last->x + glyphs.ink(last->c).right > width + kInkSlack)
            return true;
    }
    return false;
}

int fitFloor(int fullSize)
{
    return fullSize <= 1 ? 1 : static_cast<int>(std::ceil(fullSize * 0.6 - 1e-9));
}

FittedText fitText(std::u32string_view caption, double width, double height, const TextFlags& flags, int fullSize,
                   bool shrink, const std::function<const GlyphSource&(int size)>& glyphsAt)
{
    auto cutAt = [&](int size) {
        const GlyphSource& glyphs = glyphsAt(size);
        return isCut(layoutText(caption, width, height, flags, glyphs), width, height, flags.wordWrap, glyphs);
    };
    if (!cutAt(fullSize))
        return {fullSize, false};
    const int floor = fitFloor(fullSize);
    if (!shrink || floor >= fullSize || cutAt(floor))
        return {fullSize, true};
    // `fits` fits and `cut` does not: halve the steps between them.
    int fits = floor, cut = fullSize;
    while (cut - fits > 1) {
        const int mid = fits + (cut - fits) / 2;
        (cutAt(mid) ? cut : fits) = mid;
    }
    return {fits, false};
}

} // namespace cover::core
