/*
 * Turns a decoded skin payload into a SkinTheme and paints its nine-patch images. fromData copies
 * each image into a premultiplied QImage with its margins and tiling flags, copies colours and
 * metrics by index, and then derives the palette from those colours. drawPatch splits source and
 * target into three columns and three rows and hands each cell to drawPart, which stretches it or
 * repeats it.
 */
#include "skin_theme.h"

#include <QPainter>

namespace skin::engine {

namespace {

// Linear blend per channel, alpha included: t = 0 gives a, t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

Patch toPatch(const skin::core::NinePatch& n)
{
    // Our own deep copy: the payload buffer goes away after the attach call.
    QImage rgba(n.rgba.data(), n.width, n.height, n.width * 4, QImage::Format_RGBA8888);
    Patch p;
    // The QImage above only wraps the payload bytes, four bytes per pixel; converting to another
    // format yields an image with its own pixels, and that is what the patch keeps.
    p.image = rgba.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    p.margins = QMargins(n.left, n.top, n.right, n.bottom);
    p.tileX = n.flags & skin::core::kTileHorizontal;
    p.tileY = n.flags & skin::core::kTileVertical;
    return p;
}

QPalette makePalette(const SkinTheme& t)
{
    QPalette pal;
    const QColor window = t.colour(Colour::Window), button = t.colour(Colour::Button);
    const QColor base = t.colour(Colour::Base), text = t.colour(Colour::Text);
    const QColor disabled = t.colour(Colour::DisabledText);
    // A window colour below 0.45 lightness counts as dark; the bevel shades are then lightened
    // from the button colour instead of mixed toward white or darkened.
    const bool dark = window.lightnessF() < 0.45;
    // Each role is first set alike in all three groups; the lines after the loop override the
    // disabled texts, base and highlight and the inactive highlight.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Window, window);
        pal.setColor(group, QPalette::WindowText, t.colour(Colour::WindowText));
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::AlternateBase, mix(base, window, 0.5));
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Button, button);
        pal.setColor(group, QPalette::ButtonText, t.colour(Colour::ButtonText));
        pal.setColor(group, QPalette::BrightText, dark ? Qt::black : Qt::white);
        pal.setColor(group, QPalette::Highlight, t.colour(Colour::Highlight));
        pal.setColor(group, QPalette::HighlightedText, t.colour(Colour::HighlightedText));
        pal.setColor(group, QPalette::Link, t.colour(Colour::Link));
        pal.setColor(group, QPalette::LinkVisited, t.colour(Colour::Link).darker(130));
        pal.setColor(group, QPalette::ToolTipBase, t.colour(Colour::ToolTipBase));
        pal.setColor(group, QPalette::ToolTipText, t.colour(Colour::ToolTipText));
        pal.setColor(group, QPalette::PlaceholderText, mix(text, base, 0.5));
        pal.setColor(group, QPalette::Light, dark ? button.lighter(160) : mix(button, Qt::white, 0.7));
        pal.setColor(group, QPalette::Midlight, dark ? button.lighter(130) : mix(button, Qt::white, 0.35));
        pal.setColor(group, QPalette::Mid, dark ? button.lighter(115) : button.darker(125));
        pal.setColor(group, QPalette::Dark, dark ? button.darker(140) : button.darker(160));
        pal.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : button.darker(300));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    pal.setColor(QPalette::Disabled, QPalette::Text, disabled);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    pal.setColor(QPalette::Disabled, QPalette::Base, mix(base, window, 0.6));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, mix(t.colour(Colour::Highlight), window, 0.6));
    pal.setColor(QPalette::Inactive, QPalette::Highlight, mix(t.colour(Colour::Highlight), window, 0.25));
    return pal;
}

// One of the nine parts: stretched, or repeated from its top-left corner.
void drawPart(QPainter& p, const QRect& to, const QImage& img, const QRect& from, bool tileX, bool tileY)
{
    // Zero margins or fully shrunk corners give empty cells, which draw nothing.
    if (to.isEmpty() || from.isEmpty())
        return;
    if (!tileX && !tileY) {
        p.drawImage(to, img, from);
        return;
    }
    // Repeat along the tiled direction, stretch along the other.
    const QImage part = img.copy(from);
    // Along a tiled direction the part keeps its size, along the other it is stretched: a 4 by 10
    // part tiled across a 100 by 10 cell stays 4 by 10 and is drawn 25 times.
    const QImage scaled = part.scaled(tileX ? part.width() : to.width(), tileY ? part.height() : to.height(),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.save();
    // The last tile of a row or column may overrun the cell; the clip cuts it off, and restore
    // removes the clip.
    p.setClipRect(to, Qt::IntersectClip);
    for (int y = to.top(); y <= to.bottom(); y += scaled.height())
        for (int x = to.left(); x <= to.right(); x += scaled.width())
            p.drawImage(x, y, scaled);
    p.restore();
}

} // namespace

// makePalette reads t's colours, so it runs only after every array has been filled.
std::shared_ptr<const SkinTheme> SkinTheme::fromData(const skin::core::SkinData& data)
{
    auto t = std::make_shared<SkinTheme>();
    for (std::size_t i = 0; i < skin::core::kImageCount; ++i)
        t->patches_[i] = toPatch(data.images[i]);
    for (std::size_t i = 0; i < skin::core::kColourCount; ++i)
        t->colours_[i] = QColor::fromRgba(data.colours[i]);
    for (std::size_t i = 0; i < skin::core::kMetricCount; ++i)
        t->metrics_[i] = data.metrics[i];
    t->palette_ = makePalette(*t);
    return t;
}

QMargins SkinTheme::windowMargins() const
{
    // The caption lies inside the top border, so the top inset adds both: a 4-pixel border and a
    // 26-pixel caption give 30.
    return QMargins(metric(Metric::BorderLeft), metric(Metric::CaptionHeight) + metric(Metric::BorderTop),
                    metric(Metric::BorderRight), metric(Metric::BorderBottom));
}

QImage SkinTheme::tintedGlyph(Image glyph, const QColor& colour) const
{
    // img shares the theme's pixels until the painter detaches it, so the theme's image is left
    // untouched; source-in keeps each pixel's alpha and replaces its colour.
    QImage img = patch(glyph).image;
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), colour);
    return img;
}

void drawPatch(QPainter& p, const QRect& target, const Patch& patch, bool drawMiddle)
{
    const QImage& img = patch.image;
    if (img.isNull() || target.isEmpty())
        return;
    QMargins m = patch.margins;
    // Shrink the corners when the target is smaller than they are.
    if (m.left() + m.right() > target.width()) {
        // Example: corners 10 + 10 on a 12-pixel target give f = 0.6, left 6 and right 12 - 6 = 6;
        // right takes the remainder so both add up to the width despite rounding, leaving an empty
        // middle column.
        const double f = double(target.width()) / (m.left() + m.right());
        m.setLeft(int(m.left() * f));
        m.setRight(target.width() - m.left());
    }
    if (m.top() + m.bottom() > target.height()) {
        const double f = double(target.height()) / (m.top() + m.bottom());
        m.setTop(int(m.top() * f));
        m.setBottom(target.height() - m.top());
    }
    // Source cells use the unshrunk margins, so shrunk corners are scaled down rather than cut
    // off.
    const QMargins s = patch.margins;
    const int sx[4] = {0, s.left(), img.width() - s.right(), img.width()};
    const int sy[4] = {0, s.top(), img.height() - s.bottom(), img.height()};
    // QRect::right() is inclusive, hence the + 1 to reach the boundary past the last pixel.
    const int tx[4] = {target.left(), target.left() + m.left(), target.right() + 1 - m.right(), target.right() + 1};
    const int ty[4] = {target.top(), target.top() + m.top(), target.bottom() + 1 - m.bottom(), target.bottom() + 1};
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Without the middle only the ring is drawn, so whatever lies under the centre stays
            // visible.
            if (row == 1 && col == 1 && !drawMiddle)
                continue;
            const QRect to(QPoint(tx[col], ty[row]), QPoint(tx[col + 1] - 1, ty[row + 1] - 1));
            const QRect from(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            // Only the middle column can tile horizontally and only the middle row vertically;
            // corners are always stretched to their cell.
            drawPart(p, to, img, from, col == 1 && patch.tileX, row == 1 && patch.tileY);
        }
    }
    p.restore();
}

} // namespace skin::engine
