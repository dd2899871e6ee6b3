/*
 * Builds a Scene's shape list and turns it out two ways. render paints the shapes in order with
 * QPainter into a square bitmap, and toSvg writes the same paths, fills and strokes as SVG path
 * elements, with gradients gathered into defs. Both map scene units onto the output size, so one
 * Scene serves every pixel size. In both, an empty Fill.stops means a solid colour, and number
 * prints every value with at most two decimals.
 */
#include "scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

namespace makeicon {

Fill solid(QColor colour)
{
    Fill f;
    f.colour = colour;
    return f;
}

void Scene::add(const QPainterPath& path, QColor colour)
{
    shapes.push_back({path, solid(colour)});
}

void Scene::add(const QPainterPath& path, QPointF from, QPointF to, const QGradientStops& stops)
{
    Fill f;
    f.from = from;
    f.to = to;
    f.stops = stops;
    shapes.push_back({path, f});
}

void Scene::outline(const QPainterPath& path, QColor colour, double width)
{
    // The transparent fill means render paints only the stroke and toSvg writes fill none for it.
    shapes.push_back({path, solid(Qt::transparent), colour, width});
}

QImage render(const Scene& scene, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, scene.smooth);
    // Both axes scale by size over units: units 256 at size 48 gives 0.1875, so the whole scene
    // fills the image.
    p.scale(size / scene.units, size / scene.units);
    for (const Shape& s : scene.shapes) {
        // Shapes are painted in list order, so later shapes cover earlier ones.
        if (s.fill.stops.isEmpty()) {
            p.setBrush(s.fill.colour);
        } else {
            QLinearGradient g(s.fill.from, s.fill.to);
            g.setStops(s.fill.stops);
            p.setBrush(g);
        }
        // The round caps and joins match the stroke-linecap and stroke-linejoin attributes that
        // toSvg writes.
        if (s.strokeWidth > 0)
            p.setPen(QPen(s.stroke, s.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(Qt::NoPen);
        p.drawPath(s.path);
    }
    p.end();
    // Drawing into a premultiplied image and converting at the end returns straight alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

namespace {

QString number(double v)
{
    QString s = QString::number(v, 'f', 2);
    // The loop strips trailing zeros, then the point, but only while a point remains: 12.50
    // becomes 12.5, 3.00 becomes 3, and 100.00 becomes 100 without touching the integer zeros.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

QString pathData(const QPainterPath& path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // QPainterPath stores a cubic as a CurveToElement holding the first control point,
        // followed by two CurveToDataElements, so C plus two space-separated points gives the
        // three points of an SVG cubic.
        const QString xy = number(e.x) + QLatin1Char(',') + number(e.y);
        switch (e.type) {
        // Every move after the first closes the previous subpath with Z, and the final Z closes
        // the last, so each subpath is written closed. An empty path yields just Z.
        case QPainterPath::MoveToElement: d += QLatin1String(d.isEmpty() ? "M" : "ZM") + xy; break;
        case QPainterPath::LineToElement: d += QLatin1Char('L') + xy; break;
        case QPainterPath::CurveToElement: d += QLatin1Char('C') + xy; break;
        case QPainterPath::CurveToDataElement: d += QLatin1Char(' ') + xy; break;
        }
    }
    return d + QLatin1Char('Z');
}

QString colourAttribute(const char* name, QColor c)
{
    QString s = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), c.name(QColor::HexRgb));
    // The opacity attribute is written only for colours that are not fully opaque.
    if (c.alpha() != 255)
        s += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(name), number(c.alphaF()));
    return s;
}

} // namespace

QString toSvg(const Scene& scene, int size)
{
    QString defs, body;
    int gradients = 0;
    for (const Shape& s : scene.shapes) {
        QString fill;
        if (!s.fill.stops.isEmpty()) {
            // Ids run g1, g2 and so on in shape order, so the same scene always gives the same
            // text.
            const QString id = QStringLiteral("g%1").arg(++gradients);
            defs += QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" y1=\"%3\" "
                                   "x2=\"%4\" y2=\"%5\">\n")
                        .arg(id, number(s.fill.from.x()), number(s.fill.from.y()), number(s.fill.to.x()),
                             number(s.fill.to.y()));
            for (const QGradientStop& stop : s.fill.stops) {
                defs += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"")
                            .arg(number(stop.first), stop.second.name(QColor::HexRgb));
                if (stop.second.alpha() != 255)
                    defs += QStringLiteral(" stop-opacity=\"%1\"").arg(number(stop.second.alphaF()));
                defs += QLatin1String("/>\n");
            }
            defs += QLatin1String("    </linearGradient>\n");
            fill = QStringLiteral(" fill=\"url(#%1)\"").arg(id);
        } else if (s.fill.colour.alpha() == 0) {
            fill = QStringLiteral(" fill=\"none\"");
        } else {
            fill = colourAttribute("fill", s.fill.colour);
        }
        QString stroke;
        if (s.strokeWidth > 0)
            stroke = colourAttribute("stroke", s.stroke)
                + QStringLiteral(" stroke-width=\"%1\" stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                      .arg(number(s.strokeWidth));
        // Qt's winding fill corresponds to nonzero in SVG, and its odd-even fill corresponds to
        // evenodd.
        const QString rule = s.path.fillRule() == Qt::WindingFill ? QStringLiteral(" fill-rule=\"nonzero\"")
                                                                  : QStringLiteral(" fill-rule=\"evenodd\"");
        body += QStringLiteral("  <path d=\"%1\"%2%3%4/>\n").arg(pathData(s.path), fill, rule, stroke);
    }
    // Width and height carry the nominal pixel size, while the viewBox is in scene units, so the
    // path coordinates are written unscaled.
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                 "viewBox=\"0 0 %2 %2\">\n")
                      .arg(size)
                      .arg(number(scene.units));
    if (!defs.isEmpty())
        svg += QLatin1String("  <defs>\n") + defs + QLatin1String("  </defs>\n");
    return svg + body + QLatin1String("</svg>\n");
}

} // namespace makeicon
