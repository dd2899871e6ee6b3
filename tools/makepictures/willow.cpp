#include "willow.h"

#include "noise.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace makepictures {
namespace {

struct Twig {
    std::vector<QPointF> points; // from the top edge downwards, about 4 px apart
    double thickness;
};

// A twig hangs almost straight down, swaying gently; near its top it still
// bends in from the branch above the picture.
Twig growTwig(Rng& rng, double x0, double length, double thickness)
{
    Twig twig;
    twig.thickness = thickness;
    const double sway = rng.uniform(4, 10), waves = rng.uniform(0.6, 1.4), phase = rng.uniform(0, 2 * M_PI);
    const double drift = rng.uniform(-18, 10), inBend = rng.uniform(-22, 22);
    const int steps = static_cast<int>(length / 4);
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double top = inBend * std::pow(1 - t, 6);
        const double x = x0 + top + drift * t + sway * std::sin(phase + t * waves * 2 * M_PI) * t;
        twig.points.emplace_back(x, -6 + t * length);
    }
    return twig;
}

QPointF direction(const Twig& twig, std::size_t i)
{
    const std::size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, twig.points.size() - 1);
    const QPointF d = twig.points[b] - twig.points[a];
    const double n = std::hypot(d.x(), d.y());
    return n > 0 ? d / n : QPointF(0, 1);
}

// The stem is filled as one tapering outline rather than stroked piece by
// piece, so that it shows no beads where pieces would overlap.
void drawStem(QPainter& p, const Twig& twig)
{
    const std::size_t n = twig.points.size();
    QPolygonF left, right;
    for (std::size_t i = 0; i < n; ++i) {
        const double half = twig.thickness * (1 - 0.7 * static_cast<double>(i) / n) / 2;
        const QPointF d = direction(twig, i);
        const QPointF side(-d.y() * half, d.x() * half);
        left << twig.points[i] + side;
        right.prepend(twig.points[i] - side);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 118, 70));
    p.drawPolygon(left + right);
}

// A narrow willow leaf: a long lance, widest a third of the way from its stalk.
// bend curls the leaf sideways (in leaf widths) towards its tip.
QPainterPath leafPath(QPointF stalk, QPointF axis, double length, double width, double bend)
{
    const QPointF n(-axis.y(), axis.x());
    const QPointF tip = stalk + axis * length + n * width * bend;
    const QPointF c1 = stalk + axis * length * 0.2, c2 = stalk + axis * length * 0.6 + n * width * bend * 0.5;
    QPainterPath leaf(stalk);
    leaf.cubicTo(c1 + n * width * 0.65, c2 + n * width * 0.45, tip);
    leaf.cubicTo(c2 - n * width * 0.45, c1 - n * width * 0.65, stalk);
    leaf.closeSubpath();
    return leaf;
}

void drawLeaves(QPainter& p, Rng& rng, const Twig& twig, double leftLimit)
{
    const QColor greens[] = {QColor(158, 190, 62), QColor(176, 200, 78), QColor(138, 176, 58), QColor(190, 206, 96),
                             QColor(122, 160, 54)};
    const std::size_t n = twig.points.size();
    double side = rng.unit() < 0.5 ? -1 : 1;
    for (std::size_t i = 2; i < n; i += 1 + static_cast<std::size_t>(rng.uniform(0, 3))) {
        const double t = static_cast<double>(i) / n;
        const QPointF along = direction(twig, i);
        const double angle = side * rng.uniform(12, 30) * M_PI / 180;
        QPointF axis(along.x() * std::cos(angle) - along.y() * std::sin(angle),
                     along.x() * std::sin(angle) + along.y() * std::cos(angle));
        // Young leaves near the tip of the twig are small.
        const double length = rng.uniform(16, 32) * (1 - 0.5 * t * t);
        const double width = length * rng.uniform(0.12, 0.17);
        const QPointF stalk = twig.points[i];
        if ((stalk + axis * length).x() < leftLimit)
            axis.setX(-axis.x());
        const QPainterPath leaf = leafPath(stalk, axis, length, width, side * rng.uniform(0, 1.6));
        const QColor base = greens[static_cast<int>(rng.uniform(0, 5))];
        QLinearGradient g(stalk, stalk + axis * length);
        g.setColorAt(0, base.darker(112));
        g.setColorAt(0.6, base);
        g.setColorAt(1, base.lighter(112));
        p.setPen(QPen(QColor(96, 124, 40, 90), 0.5));
        p.setBrush(g);
        p.drawPath(leaf);
        // Midrib.
        p.setPen(QPen(QColor(226, 232, 170, 110), 0.5));
        p.drawLine(stalk + axis * length * 0.08, stalk + axis * length * 0.8);
        side = -side;
    }
}

} // namespace

void drawWillow(QPainter& p, int width, int height)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    Rng rng(0x5eed1001);
    struct Start {
        double x, length, thickness, opacity;
    };
    // Back to front: the twigs further back are paler, as if seen through a
    // little haze; the long ones reach the bottom edge, shorter ones fill in.
    const Start starts[] = {
        {600, 300, 1.2, 0.55}, {724, 560, 1.4, 0.6}, {648, 420, 1.3, 0.6}, {690, 250, 1.1, 0.65}, {742, 380, 1.3, 0.75},
        {612, 545, 1.5, 0.85}, {668, 560, 1.6, 1.0}, {706, 470, 1.5, 1.0}, {632, 220, 1.1, 1.0},  {736, 190, 1.1, 1.0},
    };
    const double scale = height / 524.0;
    for (const Start& s : starts) {
        const Twig twig = growTwig(rng, s.x * width / 750.0, s.length * scale, s.thickness);
        p.setOpacity(s.opacity);
        drawStem(p, twig);
        drawLeaves(p, rng, twig, 577.0 * width / 750.0);
    }
    p.restore();
}

} // namespace makepictures
