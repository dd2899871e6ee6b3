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
void paintSky(QImage& image)
{
    const ValueNoise wash(kWidth, kHeight, 90, 0x5eed2001);
    for (int y = 0; y < kHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double t = static_cast<double>(y) / (kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            const double grey =
                238 + 15 * std::pow(t, 0.85) + 0.9 * wash.at(x, y) * (1 - t) + 1.2 * x / kWidth * (1 - t);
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

QImage drawIllustration()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    paintSky(image);
    QPainter p(&image);
    drawWillow(p, kWidth, kHeight);
    drawBird(p);
    paintWatermark(p);
    return image;
}

} // namespace makepictures
