// A drawing as a list of filled shapes, so that the same geometry can be
// painted into a bitmap at any size and written out as SVG.
#pragma once

#include <QColor>
#include <QGradientStops>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <vector>

namespace makeicon {

struct Fill {
    QColor colour; // used when there are no gradient stops
    QPointF from, to; // linear gradient axis, in scene units
    QGradientStops stops; // empty: solid colour
};

struct Shape {
    QPainterPath path;
    Fill fill;
    QColor stroke = Qt::transparent;
    double strokeWidth = 0;
};

struct Scene {
    double units = 256; // the scene's width and height in its own units
    bool smooth = true; // anti-aliased; pixel-aligned small designs are drawn crisp
    std::vector<Shape> shapes;

    void add(const QPainterPath& path, QColor colour);
    void add(const QPainterPath& path, QPointF from, QPointF to, const QGradientStops& stops);
    void outline(const QPainterPath& path, QColor colour, double width);
};

Fill solid(QColor colour);

// Paints the scene into a size x size ARGB image (straight alpha, not premultiplied).
QImage render(const Scene& scene, int size);

// The scene as an SVG document of the given nominal size.
QString toSvg(const Scene& scene, int size);

} // namespace makeicon
