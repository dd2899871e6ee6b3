#pragma once

#include <QColor>
#include <QImage>

#include <span>

namespace makepictures {

// A colour with fractional channels, for the band's smooth fades.
struct Rgb {
    double r, g, b;
};

// One look of the blank cover: the subject it is made for, the letters of
// its faint watermark and its colours. Every style has the same layout, so
// the cover's texts land in the same places on each.
struct CoverStyle {
    const char* name; // the subject, as the program names the style
    const char* pinyin; // the watermark's letters, A-Z
    const char* file; // the picture's file name without ".jpg"
    Rgb bandTop; // the band's saturated colour at the top edge
    Rgb bandPale; // the band at y 200, where it starts to fade into the paper
    Rgb paper;
    // A watermark letter is the band pulled towards bandTop a little and then
    // darkened channel by channel by these factors.
    Rgb letterShade;
    QColor marks; // the volume disc and the course bar (white text on them)
    QColor box; // the approval box (dark text on it)
    QColor boxOutline; // its 1-px outline
};

// The styles in the order the program offers them; the first (语文) is the
// cover as it has always been drawn.
std::span<const CoverStyle> coverStyles();

// The blank cover template, 553x811: the band in the style's colours with the
// faint letters, the approval box, the volume disc, the course bar and the
// paper body, with the grey edges of a scanned book. Text areas are left
// clean; the cover's labels are drawn over it at run time. At a scale of 2
// the same drawing has twice the pixels across (1106x1622), for covers drawn
// at 2x.
QImage drawCoverTemplate(const CoverStyle& style, int scale = 1);

} // namespace makepictures
