/*
 * Turns a Theme into a skin::core::SkinData that render fills in three steps. Palette colours and
 * metrics are copied into tables indexed by enum value. Each image (caption, frame, push buttons,
 * caption buttons, glyphs and edit frames) is painted with QPainter onto a transparent QImage by
 * one helper. toPatch then packs that image as RGBA bytes with the stretch margins render chooses.
 * The inactive caption is the active one passed through calm. The caption's margins and tile flag
 * in render must agree with the width drawCaption picks.
 */
#include "draw.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace makeskins {

namespace {

using skin::core::Colour;
using skin::core::Image;
using skin::core::Metric;
using skin::core::NinePatch;

// Used only by the waves pattern, for its sine.
constexpr double kPi = 3.14159265358979323846;

// Every drawing starts from this canvas, so pixels no helper paints keep zero alpha in the
// finished patch.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Converting to RGBA8888 puts the bytes in R, G, B, A memory order on any host. Only width*4 bytes
// are copied per scanline, so any row padding QImage keeps is left out. Sizes are narrowed to 16
// bits and margins to 8 bits by static_cast, so they must fit 0..65535 and 0..255.
NinePatch toPatch(const QImage& img, int l, int t, int r, int b, std::uint8_t flags = 0)
{
    const QImage rgba = img.convertToFormat(QImage::Format_RGBA8888);
    NinePatch p;
    p.width = static_cast<std::uint16_t>(rgba.width());
    p.height = static_cast<std::uint16_t>(rgba.height());
    p.left = static_cast<std::uint8_t>(l);
    p.top = static_cast<std::uint8_t>(t);
    p.right = static_cast<std::uint8_t>(r);
    p.bottom = static_cast<std::uint8_t>(b);
    p.flags = flags;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        p.rgba.insert(p.rgba.end(), line, line + rgba.width() * 4);
    }
    return p;
}

// Interpolates each channel, alpha included, in floating point. t=0 gives a and t=1 gives b;
// mix(black, white, 0.25) is a grey of 0.25 at full alpha.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Takes the colour by value, so the caller's copy keeps its alpha; alpha is 0..255.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A small integer hash: deterministic noise for paper-like textures.
double noise(int x, int y)
{
    // Unsigned multiplication wraps modulo 2^32, so the value depends only on (x, y). The low 16
    // bits are scaled into [0, 1]. Swapping the arguments gives a different value, which the paper
    // pattern uses to get a second number per pixel.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0;
}

// Paints `colour` wherever `coverage` says, sampling each pixel 4x4 times so
// that pattern edges come out smooth.
void overlay(QImage& img, const QColor& colour, const std::function<double(double, double)>& coverage)
{
    // Coverage is painted into a separate layer that is then drawn over img, so the pattern blends
    // onto the caption instead of replacing it. Samples fall at 0.125, 0.375, 0.625 and 0.875 of
    // each pixel. Example: 8 of 16 samples covered with a colour of alpha 40 gives a = 0.5 *
    // 40/255, stored as alpha 20.
    QImage layer = blank(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += std::clamp(coverage(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4), 0.0, 1.0);
            const double a = sum / 16 * colour.alphaF();
            // Pixels with no coverage stay transparent in the layer and leave the caption as it
            // was.
            if (a > 0)
                layer.setPixelColor(x, y, withAlpha(colour, static_cast<int>(std::lround(a * 255))));
        }
    }
    QPainter p(&img);
    p.drawImage(0, 0, layer);
}

// Patterns repeat every 96 pixels across, the tile width of patterned
// captions, so that the engine can repeat the caption image seamlessly.
std::function<double(double, double)> patternCoverage(const QString& name, int height)
{
    // Each function returns coverage in [0, 1] at a sub-pixel point. The periods are 12, 8, 12, 8,
    // 24, 8, 16 and 96 pixels, and each divides 96. An unknown name gets zero coverage, so overlay
    // paints nothing.
    if (name == "stripes")
        return [](double x, double y) { return std::fmod(x + y, 12.0) < 5.0 ? 1.0 : 0.0; };
    if (name == "dots")
        return [](double x, double y) {
            // Dots sit on an 8 by 6 grid with radius 1.3 around (4, 3) of each cell. Every odd row
            // is shifted 4 pixels, half the spacing, which staggers the rows.
            const double row = std::floor(y / 6.0);
            const double ox = std::fmod(row, 2.0) == 0 ? 0 : 4;
            const double dx = std::fmod(x + ox, 8.0) - 4, dy = std::fmod(y, 6.0) - 3;
            return std::hypot(dx, dy) < 1.3 ? 1.0 : 0.0;
        };
    if (name == "checks")
        return [](double x, double y) {
            // 6-pixel squares alternating by the parity of column plus row index.
            return (static_cast<int>(std::floor(x / 6)) + static_cast<int>(std::floor(y / 6))) % 2 == 0 ? 1.0 : 0.0;
        };
    if (name == "grid")
        return [](double x, double y) { return std::fmod(x, 8.0) < 1.0 || std::fmod(y, 8.0) < 1.0 ? 1.0 : 0.0; };
    if (name == "waves")
        return [height](double x, double y) {
            // Wave centre lines are 7 pixels apart from y=3, each a sine of amplitude 2.2 and
            // period 24, with a band 1.4 pixels thick. The loop runs to height+8 so a wave whose
            // base lies below the image can still dip into the bottom rows.
            for (double base = 3; base < height + 8; base += 7) {
                const double c = base + 2.2 * std::sin(2 * kPi * x / 24.0);
                if (std::abs(y - c) < 0.7)
                    return 1.0;
            }
            return 0.0;
        };
    if (name == "weave")
        return [](double x, double y) {
            // 4-pixel cells alternate between horizontal and vertical threads in a checkerboard. A
            // thread covers the band 0.8..3.2 across its cell. Vertical threads get 0.45 coverage,
            // so the two directions differ in strength.
            const int cx = static_cast<int>(std::floor(x / 4)), cy = static_cast<int>(std::floor(y / 4));
            const bool horizontal = (cx + cy) % 2 == 0;
            const double along = horizontal ? std::fmod(y, 4.0) : std::fmod(x, 4.0);
            return along > 0.8 && along < 3.2 ? (horizontal ? 1.0 : 0.45) : 0.0;
        };
    if (name == "paper")
        return [](double x, double y) {
            // x is reduced modulo 96 before hashing so the noise repeats exactly at the tile
            // width; y is not reduced. The int conversion gives all 16 sub-samples of a pixel one
            // value, so specks have hard pixel edges. The reversed-argument hash sets each speck's
            // strength.
            const int ix = static_cast<int>(x) % 96, iy = static_cast<int>(y);
            return noise(ix, iy) > 0.6 ? (noise(iy, ix) * 0.8) : 0.0;
        };
    if (name == "linen")
        return [](double x, double y) {
            const int ix = static_cast<int>(x) % 96, iy = static_cast<int>(y);
            // The first term depends only on the column and the second only on the row.
            // Thresholding their sum therefore gives streaks along whole columns and rows.
            return 0.55 * noise(ix, 7) + 0.45 * noise(3, iy) > 0.62 ? 1.0 : 0.0;
        };
    if (name == "diamonds")
        return [](double x, double y) {
            // |dx|+|dy| = 6 traces a diamond outline within each 16-pixel cell. Adding 4 to y
            // shifts the cells vertically, and the band is 1.2 pixels wide.
            const double dx = std::abs(std::fmod(x, 16.0) - 8), dy = std::abs(std::fmod(y + 4, 16.0) - 8);
            return std::abs(dx + dy - 6) < 0.6 ? 1.0 : 0.0;
        };
    return [](double, double) { return 0.0; };
}

// Caption images are 120 pixels wide (12-pixel ends, a 96-pixel middle that
// stretches) or, for patterned ones, one 96-pixel tile.
QImage drawCaption(const Theme& t)
{
    // A patterned caption is one 96-pixel tile. Other styles are 120 pixels wide, so render's
    // 12-pixel end margins leave a 96-pixel middle. Styles not named below, including gradient,
    // glossy and pattern itself, get a vertical gradient as their base.
    const bool patterned = t.captionStyle == "pattern";
    const int w = patterned ? 96 : 120, h = t.captionHeight;
    // Relies on loadTheme duplicating a single caption colour, so at least two entries exist.
    const QColor c0 = t.captionColours[0], c1 = t.captionColours[1];
    QImage img = blank(w, h);
    {
        // The block ends this painter before overlay opens its own on the same image.
        QPainter p(&img);
        const QRect all(0, 0, w, h);
        if (t.captionStyle == "flat" || t.captionStyle == "bevel" || t.captionStyle == "accent") {
            p.fillRect(all, c0);
        } else if (t.captionStyle == "hgradient") {
            QLinearGradient g(0, 0, w, 0);
            g.setColorAt(0, c0);
            g.setColorAt(1, c1);
            p.fillRect(all, g);
        } else {
            QLinearGradient g(0, 0, 0, h);
            g.setColorAt(0, c0);
            g.setColorAt(1, c1);
            p.fillRect(all, g);
        }
        // Glossy adds a white shine over the top half that fades downward, plus a 1-pixel
        // highlight on the top row.
        if (t.captionStyle == "glossy") {
            QLinearGradient shine(0, 0, 0, h / 2.0);
            shine.setColorAt(0, QColor(255, 255, 255, 110));
            shine.setColorAt(1, QColor(255, 255, 255, 40));
            p.fillRect(QRect(0, 0, w, h / 2), shine);
            p.fillRect(QRect(0, 0, w, 1), QColor(255, 255, 255, 120));
        } else if (t.captionStyle == "bevel") {
            // Bevel lightens the top row and darkens the bottom row of the base colour.
            p.fillRect(QRect(0, 0, w, 1), c0.lighter(135));
            p.fillRect(QRect(0, h - 1, w, 1), c0.darker(135));
        } else if (t.captionStyle == "accent") {
            p.fillRect(QRect(0, 0, w, 3), c1);
        }
    }
    // The pattern goes on after the base and before the rules and line, so those are drawn over
    // it.
    if (patterned)
        overlay(img, t.patternColour, patternCoverage(t.pattern, h));
    if (t.captionRules) {
        // A strong and a faint rule near each edge, like gilt tooling.
        const QColor strong = *t.captionRules, faint = withAlpha(strong, strong.alpha() / 2);
        QPainter p(&img);
        p.fillRect(QRect(0, 2, w, 1), strong);
        p.fillRect(QRect(0, 4, w, 1), faint);
        p.fillRect(QRect(0, h - 5, w, 1), faint);
        p.fillRect(QRect(0, h - 3, w, 1), strong);
    }
    if (t.captionLine) {
        // Drawn last, so the line covers whatever the style put on the bottom row, bevel shading
        // included.
        QPainter p(&img);
        p.fillRect(QRect(0, h - 1, w, 1), *t.captionLine);
    }
    return img;
}

// The inactive caption: the same picture, calmer - partly desaturated and
// drawn toward the window colour.
QImage calm(const QImage& active, const QColor& window)
{
    // Converting to non-premultiplied ARGB32 makes pixelColor and setPixelColor work on straight
    // colours. Each pixel is moved halfway to its grey (weights 0.3, 0.59, 0.11), then 30% toward
    // the window colour given the pixel's own alpha, so transparency is unchanged. Example: opaque
    // red becomes (0.65, 0.15, 0.15), and with a white window (0.755, 0.405, 0.405).
    QImage img = active.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            const double grey = 0.3 * c.redF() + 0.59 * c.greenF() + 0.11 * c.blueF();
            QColor g = QColor::fromRgbF(grey, grey, grey, c.alphaF());
            c = mix(c, g, 0.5);
            c = mix(c, withAlpha(window, c.alpha()), 0.3);
            img.setPixelColor(x, y, c);
        }
    }
    return img;
}

QImage drawFrame(const Theme& t)
{
    const int l = t.borderLeft, tp = t.borderTop, r = t.borderRight, b = t.borderBottom;
    // The image is the four border widths around an 8-pixel middle each way. Nothing paints the
    // middle, so it stays transparent, and render uses the widths as margins. Widths of 4 on every
    // side give a 16 by 16 image.
    const int w = l + 8 + r, h = tp + 8 + b;
    QImage img = blank(w, h);
    QPainter p(&img);
    // Ring by ring from the outside in: the outer colour, then the inner one.
    const int rings = std::max({l, tp, r, b});
    // Ring 0 gets frameOuter. Later rings get frameInner when set, otherwise frameOuter again. A
    // side stops getting rings once i reaches its width. Top and bottom rows start at min(i, l)
    // and shrink by min(i, r), so on a side that has run out they start beside its columns instead
    // of over them.
    for (int i = 0; i < rings; ++i) {
        const QColor c = (i == 0 || !t.frameInner) ? t.frameOuter : *t.frameInner;
        if (i < l)
            p.fillRect(QRect(i, 0, 1, h), c);
        if (i < r)
            p.fillRect(QRect(w - 1 - i, 0, 1, h), c);
        if (i < tp)
            p.fillRect(QRect(std::min(i, l), i, w - std::min(i, l) - std::min(i, r), 1), c);
        if (i < b)
            p.fillRect(QRect(std::min(i, l), h - 1 - i, w - std::min(i, l) - std::min(i, r), 1), c);
    }
    return img;
}

// Square and bevel use a plain rectangle; drawButton adds the bevel edges. Pill has a radius of
// half the height. Chamfer cuts each corner at 45 degrees by buttonRadius. Any other name gives a
// rounded rectangle with buttonRadius.
QPainterPath buttonPath(const Theme& t, const QRectF& r)
{
    QPainterPath path;
    if (t.buttonShape == "square" || t.buttonShape == "bevel") {
        path.addRect(r);
    } else if (t.buttonShape == "pill") {
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    } else if (t.buttonShape == "chamfer") {
        const double c = t.buttonRadius;
        path.moveTo(r.left() + c, r.top());
        path.lineTo(r.right() - c, r.top());
        path.lineTo(r.right(), r.top() + c);
        path.lineTo(r.right(), r.bottom() - c);
        path.lineTo(r.right() - c, r.bottom());
        path.lineTo(r.left() + c, r.bottom());
        path.lineTo(r.left(), r.bottom() - c);
        path.lineTo(r.left(), r.top() + c);
        path.closeSubpath();
    } else {
        path.addRoundedRect(r, t.buttonRadius, t.buttonRadius);
    }
    return path;
}

enum class ButtonState { Normal, Hover, Pressed, Focused, Disabled };

// Every push-button image has this fixed size, and buttonPatch caps its margins from kButtonH.
constexpr int kButtonW = 48, kButtonH = 30;

QImage drawButton(const Theme& t, ButtonState state)
{
    // Focused and Normal share buttonNormal; focus shows only through the outlines drawn further
    // down.
    const Fill& f = state == ButtonState::Hover ? t.buttonHover
        : state == ButtonState::Pressed         ? t.buttonPressed
        : state == ButtonState::Disabled        ? t.buttonDisabled
                                                : t.buttonNormal;
    QImage img = blank(kButtonW, kButtonH);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With a theme shadow the body is one pixel shorter than the image. Normal, hover and focused
    // buttons draw a 45-alpha copy of the shape one pixel lower behind the face. A pressed body
    // moves down into that row instead. A disabled button gets neither.
    const bool shadow = t.buttonShadow && state != ButtonState::Disabled && state != ButtonState::Pressed;
    QRectF body(0, 0, kButtonW, kButtonH - (t.buttonShadow ? 1 : 0));
    if (shadow) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 45));
        p.drawPath(buttonPath(t, body.translated(0, 1)));
    }
    if (t.buttonShadow && state == ButtonState::Pressed)
        body.translate(0, 1);
    // Inset by half a pixel so a 1-pixel antialiased pen on this path lands on pixel centres.
    const QPainterPath outer = buttonPath(t, body.adjusted(0.5, 0.5, -0.5, -0.5));

    // Face
    QLinearGradient g(0, body.top(), 0, body.bottom());
    // Flat uses one colour. Glossy puts a hard step at 0.49..0.51 between a whitened top half and
    // the bottom colour. A disabled glossy button falls back to the plain top-to-bottom gradient.
    if (t.buttonFill == "flat") {
        g.setColorAt(0, f.top);
        g.setColorAt(1, f.top);
    } else if (t.buttonFill == "glossy" && state != ButtonState::Disabled) {
        g.setColorAt(0, mix(f.top, Qt::white, 0.45));
        g.setColorAt(0.49, mix(f.top, Qt::white, 0.15));
        g.setColorAt(0.51, f.bottom);
        g.setColorAt(1, mix(f.bottom, f.top, 0.6));
    } else {
        g.setColorAt(0, f.top);
        g.setColorAt(1, f.bottom);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(outer);

    // Bevel turns antialiasing off for exact pixel edges and draws two rings: tl1/br1 outside and
    // tl2/br2 inside. Pressed swaps light and shadow. It returns early, so bevel buttons skip the
    // inner light, the pressed inset and focusStyle; focus is a dotted rectangle 3 pixels in.
    if (t.buttonShape == "bevel") {
        // Classic raised edges: light above and left, shadow below and right;
        // a pressed button is sunk, the edges swapped.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRect r = body.toRect();
        const bool sunk = state == ButtonState::Pressed;
        const QColor light = state == ButtonState::Disabled ? mix(f.top, Qt::white, 0.4) : mix(f.top, Qt::white, 0.7);
        const QColor shade = f.top.darker(140);
        const QColor tl1 = sunk ? f.border : light, br1 = sunk ? light : f.border;
        const QColor tl2 = sunk ? shade : mix(f.top, Qt::white, 0.3), br2 = sunk ? f.top : shade;
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl1);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl1);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br1);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br1);
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), tl2);
        p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), tl2);
        p.fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), br2);
        p.fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), br2);
        if (state == ButtonState::Focused) {
            QPen pen(t.focusColour, 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(3, 3, -4, -4));
        }
        return img;
    }

    // Inner light along the top for raised and glossy faces.
    if ((t.buttonFill == "raised" || t.buttonFill == "glossy") && state != ButtonState::Pressed
        && state != ButtonState::Disabled) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 110), 1));
        p.save();
        p.setClipPath(outer);
        p.drawPath(buttonPath(t, body.adjusted(1.5, 1.5, -1.5, -1.5)));
        p.restore();
    }
    // A 5-pixel dark gradient at the top of the face, clipped to the shape.
    if (state == ButtonState::Pressed && t.buttonFill != "flat") {
        p.save();
        p.setClipPath(outer);
        QLinearGradient inset(0, body.top(), 0, body.top() + 5);
        inset.setColorAt(0, QColor(0, 0, 0, 45));
        inset.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(body, inset);
        p.restore();
    }

    // Outline
    const bool focusBorder = state == ButtonState::Focused && (t.focusStyle == "border" || t.focusStyle == "glow");
    p.setBrush(Qt::NoBrush);
    if (f.border.alpha() > 0 || focusBorder) {
        p.setPen(QPen(focusBorder ? t.focusColour : f.border, 1));
        p.drawPath(outer);
    }
    if (state == ButtonState::Focused) {
        const QPainterPath inner = buttonPath(t, body.adjusted(1.5, 1.5, -1.5, -1.5));
        if (t.focusStyle == "ring") {
            p.setPen(QPen(withAlpha(t.focusColour, 220), 1));
            p.drawPath(buttonPath(t, body.adjusted(2.5, 2.5, -2.5, -2.5)));
        } else if (t.focusStyle == "border") {
            p.setPen(QPen(withAlpha(t.focusColour, 110), 1));
            p.drawPath(inner);
        } else { // glow
            p.setPen(QPen(withAlpha(t.focusColour, 150), 1));
            p.drawPath(inner);
            p.setPen(QPen(withAlpha(t.focusColour, 60), 1));
            p.drawPath(buttonPath(t, body.adjusted(2.5, 2.5, -2.5, -2.5)));
        }
    }
    return img;
}

NinePatch buttonPatch(const Theme& t, ButtonState s)
{
    // The horizontal margin is at least 5, or radius+2 with the radius taken as at least 3, or 14
    // for a pill. It is capped at 14 (kButtonH/2 - 1) so the middle keeps rows to stretch. Radius
    // 3 gives 5 and 5; radius 20 gives 14 and 14, leaving 2 middle rows.
    int h = std::max(5, t.buttonShape == "pill" ? 14 : std::max(t.buttonRadius, 3) + 2);
    h = std::min(h, kButtonH / 2 - 1);
    int v = std::min(h, kButtonH / 2 - 1);
    // A pill's horizontal margin becomes 16, wider than its 15-pixel end radius, which leaves 16
    // middle columns of the 48.
    if (t.buttonShape == "pill")
        h = kButtonH / 2 + 1;
    return toPatch(drawButton(t, s), h, v, h, v);
}

// Caption buttons: a shape of the caption button size, for the close button
// with its cross drawn in.
QImage drawCaptionButton(const Theme& t, const Fill& f, const QColor* glyph)
{
    // Size comes from the theme's caption button metrics, and the gradient spans the whole image
    // height. Circle uses a diameter of the shorter side minus 6, and its cross is 40% of that.
    // Square is centred and rounded 2 with a side of the shorter side minus 2. Rect fills the
    // image. Other names give rounded 4.
    const int w = t.captionButtonWidth, h = t.captionButtonHeight;
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Example for 28 by 20: glyphSize = round(7.2) = 7, so the cross spans 7 pixels about (14,
    // 10). A circle there has d=14 and glyphSize round(5.6) = 6.
    double glyphSize = std::round(std::min(w, h) * 0.36);
    if (t.captionButtonShape == "rect") {
        shape.addRect(QRectF(0, 0, w, h));
    } else if (t.captionButtonShape == "circle") {
        const double d = std::min(w, h) - 6;
        shape.addEllipse(QRectF((w - d) / 2, (h - d) / 2, d, d));
        glyphSize = std::round(d * 0.4);
    } else if (t.captionButtonShape == "square") {
        const double d = std::min(w, h) - 2;
        shape.addRoundedRect(QRectF((w - d) / 2, (h - d) / 2, d, d).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    } else {
        shape.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    }
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, f.top);
    g.setColorAt(1, f.bottom);
    p.setBrush(g);
    p.setPen(f.border.alpha() ? QPen(f.border, 1) : Qt::NoPen);
    p.drawPath(shape);
    if (glyph) {
        const QPointF c(w / 2.0, h / 2.0);
        const double s = glyphSize / 2;
        p.setPen(QPen(*glyph, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
    }
    return img;
}

// 12 by 12 white glyphs. Maximise is a hollow box with a 2-pixel top bar; minimise is a 2-pixel
// bar near the bottom.
QImage drawGlyph(bool maximise)
{
    QImage img = blank(12, 12);
    QPainter p(&img);
    if (maximise) {
        p.fillRect(QRect(2, 2, 8, 2), Qt::white);
        p.fillRect(QRect(2, 4, 1, 6), Qt::white);
        p.fillRect(QRect(9, 4, 1, 6), Qt::white);
        p.fillRect(QRect(2, 9, 8, 1), Qt::white);
    } else {
        p.fillRect(QRect(2, 8, 8, 2), Qt::white);
    }
    return img;
}

enum class EditState { Normal, Focused, Disabled };

// A 24 by 24 image. With render's margin em on each side the stretching middle is 24 - 2*em, so
// editWidth 2 gives em 4 and a 16-pixel middle.
QImage drawEdit(const Theme& t, EditState s)
{
    constexpr int n = 24;
    QImage img = blank(n, n);
    QPainter p(&img);
    const QColor border = s == EditState::Focused ? t.editFocus
        : s == EditState::Disabled                ? t.editDisabledBorder
                                                  : t.editBorder;
    const QColor base = s == EditState::Disabled ? t.editDisabledBase : t.base;
    const QRect all(0, 0, n, n);
    // A two-pixel recessed border. Top and left get shade, then a darker line inside it. Bottom
    // and right get a light line, then the window colour. Focus swaps in the focus colour.
    // Disabled keeps editBorder here and differs only in its base.
    if (t.editStyle == "sunken") {
        p.fillRect(all, base);
        const QColor shade = s == EditState::Focused ? t.editFocus : t.editBorder;
        const QColor dark = s == EditState::Focused ? t.editFocus.darker(130) : t.editBorder.darker(150);
        const QColor light = mix(t.window, Qt::white, 0.75);
        p.fillRect(QRect(0, 0, n, 1), shade);
        p.fillRect(QRect(0, 0, 1, n), shade);
        p.fillRect(QRect(1, 1, n - 2, 1), dark);
        p.fillRect(QRect(1, 1, 1, n - 2), dark);
        p.fillRect(QRect(0, n - 1, n, 1), light);
        p.fillRect(QRect(n - 1, 0, 1, n), light);
        p.fillRect(QRect(1, n - 2, n - 2, 1), t.window);
        p.fillRect(QRect(n - 2, 1, 1, n - 2), t.window);
    } else if (t.editStyle == "underline") {
        p.fillRect(all, base);
        p.fillRect(QRect(0, 0, n, n - 2), withAlpha(t.windowText, 0));
        const int thick = s == EditState::Focused ? 2 : 1;
        p.fillRect(QRect(0, n - thick, n, thick), border);
        p.fillRect(QRect(0, 0, n, 1), withAlpha(border, 40));
        p.fillRect(QRect(0, 0, 1, n - thick), withAlpha(border, 40));
        p.fillRect(QRect(n - 1, 0, 1, n - thick), withAlpha(border, 40));
    } else {
        // Used for flat, rounded, double and any other style: a 1-pixel outline on a half-pixel
        // inset, rounded only for "rounded". Focus always adds an inner line. Double adds one in
        // the normal state. The inner radius is one less so the corners stay concentric.
        p.setRenderHint(QPainter::Antialiasing);
        const double r = t.editStyle == "rounded" ? t.editRadius : 0;
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5, 0.5, n - 1, n - 1), r, r);
        p.setBrush(base);
        p.setPen(QPen(border, 1));
        p.drawPath(path);
        if (s == EditState::Focused || (t.editStyle == "double" && s == EditState::Normal)) {
            QPainterPath inner;
            inner.addRoundedRect(QRectF(1.5, 1.5, n - 3, n - 3), std::max(0.0, r - 1), std::max(0.0, r - 1));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withAlpha(border, s == EditState::Focused ? 90 : 60), 1));
            p.drawPath(inner);
        }
    }
    return img;
}

std::uint32_t argb(const QColor& c)
{
    // QColor::rgba packs straight, non-premultiplied 0xAARRGGBB.
    return c.rgba();
}

} // namespace

skin::core::SkinData render(const Theme& t)
{
    skin::core::SkinData s;
    s.name = t.name.toStdString();
    // Each table is indexed by the enum's value cast to size_t.
    auto colour = [&s](Colour id, const QColor& c) { s.colours[static_cast<std::size_t>(id)] = argb(c); };
    colour(Colour::Window, t.window);
    colour(Colour::WindowText, t.windowText);
    colour(Colour::Base, t.base);
    colour(Colour::Text, t.text);
    colour(Colour::Button, t.button);
    colour(Colour::ButtonText, t.buttonText);
    colour(Colour::Highlight, t.highlight);
    colour(Colour::HighlightedText, t.highlightedText);
    colour(Colour::DisabledText, t.disabledText);
    colour(Colour::CaptionText, t.captionText);
    colour(Colour::CaptionTextInactive, t.captionTextInactive);
    colour(Colour::Link, t.link);
    colour(Colour::ToolTipBase, t.toolTipBase);
    colour(Colour::ToolTipText, t.toolTipText);
    colour(Colour::PushButtonText, t.pushButtonText);

    // Metrics are narrowed to 16 bits here; main rejects out-of-range tables with metricsValid
    // before packing.
    auto metric = [&s](Metric id, int v) { s.metrics[static_cast<std::size_t>(id)] = static_cast<std::int16_t>(v); };
    metric(Metric::CaptionHeight, t.captionHeight);
    metric(Metric::BorderLeft, t.borderLeft);
    metric(Metric::BorderTop, t.borderTop);
    metric(Metric::BorderRight, t.borderRight);
    metric(Metric::BorderBottom, t.borderBottom);
    metric(Metric::CaptionButtonWidth, t.captionButtonWidth);
    metric(Metric::CaptionButtonHeight, t.captionButtonHeight);
    metric(Metric::CaptionButtonSpacing, t.captionButtonSpacing);
    metric(Metric::CaptionButtonRight, t.captionButtonRight);
    metric(Metric::TitleAlignment, t.titleCentred ? 1 : 0);
    metric(Metric::TitleBold, t.titleBold ? 1 : 0);
    metric(Metric::TitlePixelSize, t.titlePixelSize);
    metric(Metric::TitleLeft, t.titleLeft);
    metric(Metric::IconSize, t.iconSize);
    metric(Metric::EditFrameWidth, t.editWidth);
    metric(Metric::ButtonPressShift, t.pressShift);

    auto image = [&s](Image id, NinePatch p) { s.images[static_cast<std::size_t>(id)] = std::move(p); };
    const QImage caption = drawCaption(t);
    const bool patterned = t.captionStyle == "pattern";
    // Stretching captions keep 12-pixel ends. Pattern and hgradient use no margins, so the whole
    // image is the middle: a patterned tile repeats because of kTileHorizontal, and the horizontal
    // gradient spans the full width.
    const int capEnd = patterned || t.captionStyle == "hgradient" ? 0 : 12;
    const std::uint8_t capFlags = patterned ? skin::core::kTileHorizontal : 0;
    image(Image::Caption, toPatch(caption, capEnd, 0, capEnd, 0, capFlags));
    image(Image::CaptionInactive, toPatch(calm(caption, t.window), capEnd, 0, capEnd, 0, capFlags));
    // The frame's margins equal the border widths, leaving drawFrame's transparent 8 by 8 centre
    // as the middle.
    image(Image::Frame, toPatch(drawFrame(t), t.borderLeft, t.borderTop, t.borderRight, t.borderBottom));

    image(Image::ButtonNormal, buttonPatch(t, ButtonState::Normal));
    image(Image::ButtonHover, buttonPatch(t, ButtonState::Hover));
    image(Image::ButtonPressed, buttonPatch(t, ButtonState::Pressed));
    image(Image::ButtonFocused, buttonPatch(t, ButtonState::Focused));
    image(Image::ButtonDisabled, buttonPatch(t, ButtonState::Disabled));

    // Caption buttons and glyphs use zero margins, so the whole image is the middle. Pressed close
    // reuses the hover glyph colour, and passing nullptr gives the other caption buttons no cross.
    image(Image::CloseNormal, toPatch(drawCaptionButton(t, t.closeNormal, &t.closeGlyph), 0, 0, 0, 0));
    image(Image::CloseHover, toPatch(drawCaptionButton(t, t.closeHover, &t.closeGlyphHover), 0, 0, 0, 0));
    image(Image::ClosePressed, toPatch(drawCaptionButton(t, t.closePressed, &t.closeGlyphHover), 0, 0, 0, 0));
    image(Image::CaptionButtonNormal, toPatch(drawCaptionButton(t, t.otherNormal, nullptr), 0, 0, 0, 0));
    image(Image::CaptionButtonHover, toPatch(drawCaptionButton(t, t.otherHover, nullptr), 0, 0, 0, 0));
    image(Image::CaptionButtonPressed, toPatch(drawCaptionButton(t, t.otherPressed, nullptr), 0, 0, 0, 0));
    image(Image::GlyphMinimise, toPatch(drawGlyph(false), 0, 0, 0, 0));
    image(Image::GlyphMaximise, toPatch(drawGlyph(true), 0, 0, 0, 0));

    // The larger of editWidth and, for rounded edits, editRadius, plus 2. Radius 6 with width 2
    // gives 8.
    const int em = std::max(t.editWidth, t.editStyle == "rounded" ? t.editRadius : 0) + 2;
    image(Image::EditNormal, toPatch(drawEdit(t, EditState::Normal), em, em, em, em));
    image(Image::EditFocused, toPatch(drawEdit(t, EditState::Focused), em, em, em, em));
    image(Image::EditDisabled, toPatch(drawEdit(t, EditState::Disabled), em, em, em, em));
    return s;
}

} // namespace makeskins
