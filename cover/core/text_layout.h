// Lays out a label's caption in its rectangle: where every character goes,
// line by line, given only the advance widths and line metrics of the font.
// No toolkit types, so the rules can be tested with a made-up font.
//
// The rules:
// - single-line (word wrap off): everything stays on one line; a line break
//   (CR LF, or a CR or LF alone) shows as one space-wide gap; the line is
//   put at the top, centre or bottom of the rectangle (vertical alignment
//   0, 1, 2; any other value counts as 0);
// - multi-line (word wrap on): a line break starts a new line, and a line
//   that would run past the right edge is broken: after the last space on
//   it, else between two characters where East Asian text allows a break
//   (not before closing punctuation, not after opening punctuation), else,
//   for a single word wider than the rectangle, before the character that
//   does not fit. Spaces at a wrap may hang past the edge and are dropped.
//   The block always starts at the top, whatever the vertical alignment;
// - each line is put against the left edge, centred or against the right
//   edge (horizontal alignment 0, 1, 2; any other value counts as 0);
// - a single '&' is not drawn and marks the next character as underlined
//   (a mnemonic); "&&" stands for one '&'. Tabs are not expanded: a tab
//   takes the width the glyph source gives it.
// Lines are not confined to the rectangle: a line may run past any edge;
// whoever draws them cuts at the label's bounds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cover::core {

struct LineMetrics {
    double ascent = 0; // baseline below the line's top
    double descent = 0; // line's bottom below the baseline
    double height() const { return ascent + descent; }
};

// The font as far as layout needs it.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    virtual double advance(char32_t c) const = 0;
    virtual LineMetrics lineMetrics() const = 0;
    // Where the character's ink lies across, from the left edge of its
    // cell: a glyph may reach past its advance or stop short of it.
    struct Ink {
        double left = 0;
        double right = 0;
    };
    virtual Ink ink(char32_t c) const { return {0, advance(c)}; }
};

struct TextFlags {
    std::int32_t hAlign = 0; // 0 left, 1 centre, 2 right; others left
    std::int32_t vAlign = 1; // 0 top, 1 centre, 2 bottom; others top
    bool wordWrap = false;
};

struct PlacedChar {
    char32_t c = 0;
    double x = 0; // left edge of its cell, from the rectangle's left
    double advance = 0;
    bool underlined = false; // it follows a mnemonic '&'
};

struct LaidLine {
    double top = 0; // from the rectangle's top
    double baseline = 0;
    double width = 0; // the extent alignment was worked out from
    // Only characters that take part in drawing: spaces and tabs are kept
    // (an underlined space still shows its underline); line breaks are not.
    std::vector<PlacedChar> chars;
};

struct TextLayout {
    LineMetrics metrics;
    std::vector<LaidLine> lines; // an empty caption has none
};

TextLayout layoutText(std::u32string_view caption, double width, double height, const TextFlags& flags,
                      const GlyphSource& glyphs);

// Whether a line may be broken between `before` and `after` in a multi-line
// layout when neither is a space: between two characters of East Asian
// text, or where such text meets other text, unless that would start a line
// with closing punctuation or end one with opening punctuation.
bool mayBreakBetween(char32_t before, char32_t after);

} // namespace cover::core
