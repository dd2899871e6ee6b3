// A skin in the form the engine paints with: images as QImages with their
// nine-patch margins, the palette, the metrics. Built once per attach from the
// checked payload; immutable afterwards and shared by the style and the frames.
#pragma once

#include "skin/core/skin_payload.h"

#include <QImage>
#include <QMargins>
#include <QPalette>

#include <array>
#include <memory>

class QPainter;

namespace skin::engine {

using skin::core::Colour;
using skin::core::Image;
using skin::core::Metric;

struct Patch {
    QImage image;
    QMargins margins;
    bool tileX = false, tileY = false;
};

class SkinTheme {
public:
    static std::shared_ptr<const SkinTheme> fromData(const skin::core::SkinData& data);

    const Patch& patch(Image i) const { return patches_[static_cast<std::size_t>(i)]; }
    QColor colour(Colour c) const { return colours_[static_cast<std::size_t>(c)]; }
    int metric(Metric m) const { return metrics_[static_cast<std::size_t>(m)]; }
    const QPalette& palette() const { return palette_; }

    // Left, caption + top, right, bottom: the window's client area inset.
    QMargins windowMargins() const;

    // Glyph image (white on transparent) in the given colour.
    QImage tintedGlyph(Image glyph, const QColor& colour) const;

private:
    std::array<Patch, skin::core::kImageCount> patches_;
    std::array<QColor, skin::core::kColourCount> colours_;
    std::array<int, skin::core::kMetricCount> metrics_{};
    QPalette palette_;
};

// Draws a nine-patch over `target`: corners at their size, edges and middle
// stretched (or repeated, as the patch says). When the target is smaller than
// the corners, the corners shrink in proportion.
void drawPatch(QPainter& p, const QRect& target, const Patch& patch, bool drawMiddle = true);

} // namespace skin::engine
