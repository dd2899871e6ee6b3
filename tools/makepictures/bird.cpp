#include "bird.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace makepictures {
namespace {

QPointF unit(QPointF v)
{
    const double n = std::hypot(v.x(), v.y());
    return n > 0 ? v / n : v;
}

QPointF normal(QPointF v)
{
    return {-v.y(), v.x()};
}

// One feather: narrow at its base, widest a little past the middle and
// rounded at the tip.
QPainterPath feather(QPointF base, QPointF tip, double width)
{
    const QPointF axis = tip - base;
    const double length = std::hypot(axis.x(), axis.y());
    const QPointF d = unit(axis), n = normal(d);
    const double w = width / 2;
    QPainterPath path(base + n * w * 0.45);
    path.cubicTo(base + d * length * 0.45 + n * w * 1.05, tip - d * w * 1.6 + n * w * 1.0, tip + n * w * 0.15);
    path.quadTo(tip + d * w * 0.35, tip - n * w * 0.15);
    path.cubicTo(tip - d * w * 1.6 - n * w * 1.0, base + d * length * 0.45 - n * w * 1.05, base - n * w * 0.45);
    path.closeSubpath();
    return path;
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

struct WingShape {
    QPointF shoulder, wrist, tip;
    QPointF innerTrailing; // where the trailing edge meets the body
    QPointF primaryInner; // tip of the innermost primary, where the secondaries end
    QColor covert, covertEdge, quill, quillTip, quillEdge;
};

// A raised wing built from its feathers: secondaries along the arm, fanned
// primaries from the wrist to the tip, and the coverts laid over their bases.
void drawWing(QPainter& p, const WingShape& w, double scale)
{
    // Secondaries, innermost first so that the outer ones lie on top.
    const int kSecondaries = 7;
    for (int i = 0; i < kSecondaries; ++i) {
        const double t = static_cast<double>(i) / (kSecondaries - 1);
        const QPointF base = lerp(w.shoulder + QPointF(6, 4) * scale, w.wrist, t * 0.95);
        const QPointF tip = lerp(w.innerTrailing, w.primaryInner, t);
        const QPainterPath f = feather(base, tip, 17 * scale);
        QLinearGradient g(base, tip);
        g.setColorAt(0, w.quill);
        g.setColorAt(0.75, w.quill);
        g.setColorAt(1, w.quillTip);
        p.setBrush(g);
        p.setPen(QPen(w.quillEdge, 0.7 * scale));
        p.drawPath(f);
    }
    // Primaries, from the innermost (short, lowest) to the outermost (long).
    const int kPrimaries = 7;
    for (int i = 0; i < kPrimaries; ++i) {
        const double t = static_cast<double>(i) / (kPrimaries - 1);
        const QPointF base = lerp(w.wrist - QPointF(8, -4) * scale, lerp(w.wrist, w.tip, 0.35), t);
        const QPointF tip = lerp(w.primaryInner, w.tip, std::pow(t, 0.8));
        const QPainterPath f = feather(base, tip, (15 - 4 * t) * scale);
        QLinearGradient g(base, tip);
        g.setColorAt(0, w.quill);
        g.setColorAt(0.7, w.quill.lighter(104));
        g.setColorAt(1, w.quillTip);
        p.setBrush(g);
        p.setPen(QPen(w.quillEdge, 0.7 * scale));
        p.drawPath(f);
        // The shaft, a faint light line down the feather.
        p.setPen(QPen(QColor(255, 255, 255, 50), 0.6 * scale));
        p.drawLine(lerp(base, tip, 0.15), lerp(base, tip, 0.85));
    }
    // Greater coverts: a row of short rounded feathers over the bases of the
    // flight feathers, from the shoulder out to the hand.
    const QPointF handCovert = lerp(w.wrist, w.tip, 0.3);
    const int kCoverts = 9;
    for (int i = 0; i < kCoverts; ++i) {
        const double t = static_cast<double>(i) / (kCoverts - 1);
        const QPointF base = t < 0.7 ? lerp(w.shoulder, w.wrist, t / 0.7) : lerp(w.wrist, handCovert, (t - 0.7) / 0.3);
        const QPointF trailing = t < 0.7 ? lerp(w.innerTrailing, w.primaryInner, t / 0.7)
                                         : lerp(w.primaryInner, w.tip, (t - 0.7) / 0.3 * 0.35);
        const QPointF tip = lerp(base, trailing, 0.5 - 0.12 * t);
        QLinearGradient g(base, tip);
        g.setColorAt(0, w.covert);
        g.setColorAt(1, w.covert.darker(108));
        p.setBrush(g);
        p.setPen(QPen(w.covertEdge, 0.7 * scale));
        p.drawPath(feather(base, tip, (16 - 5 * t) * scale));
    }
    // Lesser coverts: the smooth front of the wing along its leading edge.
    const QPointF lead = lerp(w.shoulder, w.wrist, 0.5) - normal(unit(w.wrist - w.shoulder)) * 6 * scale;
    QPainterPath front(w.shoulder);
    front.quadTo(lead, w.wrist);
    front.quadTo(lerp(w.wrist, w.tip, 0.12) - normal(unit(w.tip - w.wrist)) * 2 * scale, lerp(w.wrist, w.tip, 0.22));
    const QPointF inside = lerp(lerp(w.shoulder, w.wrist, 0.6), lerp(w.innerTrailing, w.primaryInner, 0.6), 0.2);
    front.quadTo(inside + QPointF(4, 2) * scale, lerp(w.shoulder, w.innerTrailing, 0.3));
    front.closeSubpath();
    QLinearGradient g(lead, inside);
    g.setColorAt(0, w.covert.lighter(112));
    g.setColorAt(1, w.covert);
    p.setBrush(g);
    p.setPen(QPen(w.covertEdge, 0.8 * scale));
    p.drawPath(front);
}

// The body and head are drawn in coordinates of their own and moved into
// place as a whole by this offset, which sets how far they hang below the
// raised wings.
const QPointF kBodyOffset(3, 11);

QPainterPath bodyPath()
{
    QPainterPath body(QPointF(146, 193)); // nape
    body.cubicTo(QPointF(176, 196), QPointF(226, 214), QPointF(268, 238)); // back to rump
    body.cubicTo(QPointF(274, 244), QPointF(272, 256), QPointF(262, 259)); // vent
    body.cubicTo(QPointF(226, 262), QPointF(176, 250), QPointF(140, 226)); // belly to chest
    body.cubicTo(QPointF(128, 218), QPointF(128, 202), QPointF(146, 193)); // throat
    body.closeSubpath();
    return body;
}

void drawTail(QPainter& p)
{
    struct Quill {
        QPointF base, tip;
        double width;
        QColor colour;
    };
    // Graduated tail: the outer feathers are shorter and lie lower.
    const Quill quills[] = {
        {{261, 263}, {397, 304}, 17, QColor(96, 122, 148)},
        {{261, 260}, {420, 302}, 19, QColor(104, 131, 158)},
        {{261, 257}, {439, 293}, 21, QColor(114, 142, 170)},
        {{263, 254}, {428, 284}, 17, QColor(108, 136, 163)},
    };
    for (const Quill& q : quills) {
        const QPainterPath f = feather(q.base, q.tip, q.width);
        QLinearGradient g(q.base, q.tip);
        g.setColorAt(0, q.colour.darker(112));
        g.setColorAt(0.55, q.colour);
        g.setColorAt(0.83, q.colour.lighter(112));
        g.setColorAt(0.88, QColor(226, 231, 236));
        g.setColorAt(1, QColor(244, 245, 246));
        p.setBrush(g);
        p.setPen(QPen(QColor(70, 90, 110, 150), 0.7));
        p.drawPath(f);
        p.setPen(QPen(QColor(60, 80, 100, 70), 0.7));
        p.drawLine(lerp(q.base, q.tip, 0.1), lerp(q.base, q.tip, 0.84));
    }
}

void drawBody(QPainter& p)
{
    const QPainterPath body = bodyPath();
    QLinearGradient g(QPointF(196, 204), QPointF(182, 252));
    g.setColorAt(0, QColor(178, 152, 124));
    g.setColorAt(0.45, QColor(204, 182, 156));
    g.setColorAt(1, QColor(232, 220, 202));
    p.setPen(QPen(QColor(140, 118, 96, 160), 0.8));
    p.setBrush(g);
    p.drawPath(body);
    // A little grey towards the rump.
    QRadialGradient rump(QPointF(262, 246), 34);
    rump.setColorAt(0, QColor(150, 150, 156, 120));
    rump.setColorAt(1, QColor(150, 150, 156, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(rump);
    p.drawPath(body);
    // Soft light on the breast, and a few feather lines on the flank.
    QRadialGradient breast(QPointF(160, 232), 26);
    breast.setColorAt(0, QColor(255, 250, 240, 110));
    breast.setColorAt(1, QColor(255, 250, 240, 0));
    p.setBrush(breast);
    p.drawPath(body);
    p.save();
    p.setClipPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 124, 98, 60), 0.8));
    for (int i = 0; i < 5; ++i) {
        const double x = 178 + i * 16, y = 244 + i * 3.2;
        QPainterPath line(QPointF(x, y));
        line.quadTo(QPointF(x + 10, y + 5), QPointF(x + 22, y + 4));
        p.drawPath(line);
    }
    p.restore();
}

void drawHead(QPainter& p)
{
    const QPointF centre(141, 205);
    const double r = 16.5;
    QPainterPath head;
    head.addEllipse(centre, r, r);

    // Beak first, so the head overlaps its root.
    QPainterPath beak(QPointF(128, 199));
    beak.quadTo(QPointF(117, 201), QPointF(110.5, 207));
    beak.quadTo(QPointF(118, 209.5), QPointF(129, 210));
    beak.closeSubpath();
    p.setPen(QPen(QColor(20, 20, 22), 0.6));
    p.setBrush(QColor(38, 38, 42));
    p.drawPath(beak);

    // Pale face and throat.
    QRadialGradient face(QPointF(136, 212), r * 1.2);
    face.setColorAt(0, QColor(244, 240, 232));
    face.setColorAt(1, QColor(222, 212, 198));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawPath(head);

    // The black cap reaches down to just below the eye and back over the nape.
    QPainterPath capArea(QPointF(118, 208));
    capArea.quadTo(QPointF(140, 206), QPointF(150, 213));
    capArea.quadTo(QPointF(158, 210), QPointF(170, 201));
    capArea.lineTo(QPointF(170, 180));
    capArea.lineTo(QPointF(118, 180));
    capArea.closeSubpath();
    QPainterPath nape(QPointF(146, 190));
    nape.quadTo(QPointF(160, 192), QPointF(166, 200));
    nape.quadTo(QPointF(156, 206), QPointF(148, 210));
    nape.closeSubpath();
    const QPainterPath cap = head.united(nape).intersected(capArea);
    QLinearGradient capFill(QPointF(134, 189), QPointF(146, 212));
    capFill.setColorAt(0, QColor(48, 48, 54));
    capFill.setColorAt(1, QColor(14, 14, 16));
    p.setBrush(capFill);
    p.drawPath(cap);

    // Eye: a dark bead, just told apart from the cap by a fine light ring.
    p.setPen(QPen(QColor(120, 120, 126), 0.8));
    p.setBrush(QColor(8, 8, 10));
    p.drawEllipse(QPointF(133.5, 202.5), 2.6, 2.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QPointF(132.6, 201.6), 0.8, 0.8);
}

// The raised near wing shades the back where it rises from the body.
void drawWingShadow(QPainter& p)
{
    const QPainterPath body = bodyPath().translated(kBodyOffset);
    p.save();
    p.setClipPath(body);
    QRadialGradient shade(QPointF(226, 226), 40);
    shade.setColorAt(0, QColor(90, 70, 50, 70));
    shade.setColorAt(1, QColor(90, 70, 50, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRect(QRectF(170, 190, 110, 80));
    p.restore();
}

} // namespace

void drawBird(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The far wing, behind the body, raised a little less than the near one.
    drawWing(p,
             {QPointF(174, 214), QPointF(208, 186), QPointF(246, 168), QPointF(212, 230), QPointF(236, 199),
              QColor(94, 120, 146), QColor(72, 92, 112, 110), QColor(84, 110, 136), QColor(66, 88, 110),
              QColor(52, 70, 90, 150)},
             0.8);
    drawTail(p);
    p.save();
    p.translate(kBodyOffset);
    drawBody(p);
    drawHead(p);
    p.restore();
    drawWingShadow(p);
    // The near wing, raised high and swept back over the body.
    drawWing(p,
             {QPointF(187, 221), QPointF(247, 188), QPointF(322, 167), QPointF(250, 250), QPointF(292, 213),
              QColor(126, 156, 184), QColor(86, 108, 130, 120), QColor(104, 136, 170), QColor(70, 96, 124),
              QColor(60, 82, 106, 170)},
             1.0);
    p.restore();
}

} // namespace makepictures
