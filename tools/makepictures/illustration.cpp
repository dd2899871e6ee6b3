#include "illustration.h"

#include "bird.h"
#include "glyphs.h"
#include "noise.h"
#include "willow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace makepictures {
namespace {

constexpr int kWidth = 750;
constexpr int kHeight = 524;

// Plain pale grey at the top lightening to near-white at the bottom, with a
// barely visible soft wash so the sky is not a flat gradient.
void paintSky(QImage& image, int scale)
{
    const ValueNoise wash(kWidth, kHeight, 90, 0x5eed2001);
    // A pixel's centre in pixels of the drawing at its own size.
    auto at = [scale](int i) { return (i + 0.5) / scale - 0.5; };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double sy = at(y);
        // The edge pixels of a larger drawing centre a little outside the
        // smaller one's rows; the gradient holds still there.
        const double t = std::clamp(sy, 0.0, kHeight - 1.0) / (kHeight - 1);
        for (int x = 0; x < image.width(); ++x) {
            const double sx = at(x);
            const double grey =
                238 + 15 * std::pow(t, 0.85) + 0.9 * wash.at(sx, sy) * (1 - t) + 1.2 * sx / kWidth * (1 - t);
            const int v = static_cast<int>(std::lround(std::clamp(grey, 0.0, 255.0)));
            row[x] = qRgb(v, v, std::min(255, v + 1));
        }
    }
}

// The picture library's mark: a pink and a green swoosh over a line of small
// text, at about x 632 to 728, y 467 to 501.
void paintWatermark(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QPainterPath pink(QPointF(640, 486));
    pink.cubicTo(QPointF(660, 466), QPointF(700, 461), QPointF(727, 471));
    pink.cubicTo(QPointF(700, 467), QPointF(666, 471), QPointF(640, 486));
    p.setBrush(QColor(232, 118, 160, 200));
    p.drawPath(pink);

    QPainterPath green(QPointF(652, 489));
    green.cubicTo(QPointF(676, 476), QPointF(706, 474), QPointF(726, 479));
    green.cubicTo(QPointF(704, 479), QPointF(678, 482), QPointF(652, 489));
    p.setBrush(QColor(104, 180, 86, 200));
    p.drawPath(green);

    QPainterPath text = textOutline(sansRegularFile(), 12, QStringLiteral("picture library"));
    const QRectF r = text.boundingRect();
    text.translate(680 - r.center().x(), 500 - r.bottom());
    p.setBrush(QColor(128, 128, 132, 220));
    p.drawPath(text);
    p.restore();
}

} // namespace

QImage drawIllustration(int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    paintSky(image, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    drawWillow(p, kWidth, kHeight);
    drawBird(p);
    paintWatermark(p);
    return image;
}

} // namespace makepictures
