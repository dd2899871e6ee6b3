/*
 * Builds the full-size icon as a Scene in a 256-unit square. The cover, both page stacks and their
 * edge bands, and both shaded pages are added first, then the three pictures and the text lines,
 * and the ribbon last. Each book outline is drawn for the left half only and mirrored about x 128
 * for the right. A Grid built from the requested pixel size snaps the pictures, text lines and
 * ribbon edges to whole pixels of that size. With size 0, the Grid leaves every coordinate
 * unchanged.
 */
#include "book.h"

#include "palette_colours.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace makeicon {
namespace {

// The left half of the book; the right half is its mirror image about x 128.
QPainterPath leftPage()
{
    // Starts at the gutter top (128, 62), curves up and out to the outer top corner, runs down the
    // outer edge, and curves back to the gutter at y 204. The page therefore dips towards the
    // spine.
    QPainterPath page(QPointF(128, 62));
    page.cubicTo(QPointF(118, 46), QPointF(84, 38), QPointF(22, 42));
    page.lineTo(QPointF(15, 190));
    page.cubicTo(QPointF(76, 186), QPointF(112, 190), QPointF(128, 204));
    page.closeSubpath();
    return page;
}

// A band under the page's bottom edge, about 12 units deep: from 186 to 198 at the outer edge and
// from 200 to 212 at the gutter.
QPainterPath leftStack()
{
    QPainterPath stack(QPointF(15, 186));
    stack.lineTo(QPointF(13, 198));
    stack.cubicTo(QPointF(76, 194), QPointF(112, 198), QPointF(128, 212));
    stack.lineTo(QPointF(128, 200));
    stack.cubicTo(QPointF(112, 188), QPointF(76, 184), QPointF(15, 186));
    stack.closeSubpath();
    return stack;
}

// Reaches further out (x 6) and lower (y 222) than the page and stack, so it shows as a rim around
// them.
QPainterPath leftCover()
{
    QPainterPath cover(QPointF(128, 70));
    cover.lineTo(QPointF(14, 50));
    cover.lineTo(QPointF(6, 202));
    cover.cubicTo(QPointF(70, 198), QPointF(110, 204), QPointF(128, 222));
    cover.closeSubpath();
    return cover;
}

QPainterPath mirrored(const QPainterPath& path)
{
    // Maps x to 256 − x and leaves y alone: x 22 becomes 234, and x 128 stays on the gutter.
    return QTransform(-1, 0, 0, 1, 256, 0).map(path);
}

// Rounds scene coordinates to whole pixels of the size being drawn, so that
// the frames, pictures and text lines have crisp edges; grid 0 leaves them.
struct Grid {
    int size = 0;
    // Scene units per pixel: a 32-px grid gives 8, a 48-px grid gives about 5.33.
    double pixel() const { return size ? 256.0 / size : 0; }
    // Rounds to the nearest pixel boundary. On a 32-px grid, 121 → 15.125 pixels → 15 → 120, and
    // 135 → 16.875 → 17 → 136.
    double operator()(double v) const { return size ? std::round(v / pixel()) * pixel() : v; }
    QRectF operator()(QRectF r) const
    {
        // The corners are snapped independently, so a rectangle's width and height can change by
        // up to one pixel.
        return QRectF(QPointF((*this)(r.left()), (*this)(r.top())), QPointF((*this)(r.right()), (*this)(r.bottom())));
    }
};

QPainterPath rect(double x, double y, double w, double h, double radius = 0)
{
    QPainterPath p;
    if (radius > 0)
        p.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath ellipse(double cx, double cy, double rx, double ry)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

// Lines of text: four at large sizes; on a small grid three, one pixel thick
// and three pixels apart.
void addTextLines(Scene& s, const Grid& grid, double x, double y, double width)
{
    // On a 48-px grid (pixel ≈ 5.33), the lines are 16 units apart. Thickness is max(5.33,
    // grid(4.5)) = 5.33, exactly one pixel. With no grid, four lines are drawn 13 units apart and
    // 4.5 units thick.
    const bool small = grid.size && grid.size < 64;
    const int count = small ? 3 : 4;
    const double step = small ? 3 * grid.pixel() : 13;
    const double thickness = grid.size ? std::max(grid.pixel(), grid(4.5)) : 4.5;
    for (int i = 0; i < count; ++i) {
        // The last line is 60% of the full width, like the end of a paragraph.
        const double w = i == count - 1 ? width * 0.6 : width;
        s.add(rect(grid(x), grid(y + i * step), grid(w), thickness, small ? 0 : thickness / 2), colours::text);
    }
}

void addFrame(Scene& s, const Grid& grid, QRectF r)
{
    // The border is at least one pixel wide. Its corners are rounded only at 64 px and up or with
    // no grid.
    const double border = grid.size ? std::max(grid.pixel(), grid(3)) : 3;
    s.add(rect(r.x() - border, r.y() - border, r.width() + 2 * border, r.height() + 2 * border,
               grid.size && grid.size < 64 ? 0 : 3),
          colours::frame);
}

void addLandscape(Scene& s, const Grid& grid)
{
    // The hills use the snapped frame's edges for their sides and bottom, so they fill it exactly.
    // Their inner control points and the sun are not snapped.
    const QRectF r = grid(QRectF(36, 62, 74, 54));
    addFrame(s, grid, r);
    s.add(rect(r.x(), r.y(), r.width(), r.height()), QPointF(0, r.top()), QPointF(0, r.bottom()),
          {{0, colours::skyTop}, {1, colours::skyLow}});
    s.add(ellipse(92, 78, 8, 8), colours::sun);
    QPainterPath farHill(QPointF(r.left(), 98));
    farHill.cubicTo(QPointF(52, 84), QPointF(66, 84), QPointF(80, 94));
    farHill.cubicTo(QPointF(90, 100), QPointF(100, 90), QPointF(r.right(), 92));
    farHill.lineTo(r.bottomRight());
    farHill.lineTo(r.bottomLeft());
    farHill.closeSubpath();
    s.add(farHill, colours::hillFar);
    QPainterPath nearHill(QPointF(r.left(), 110));
    nearHill.cubicTo(QPointF(60, 96), QPointF(84, 100), QPointF(r.right(), 108));
    nearHill.lineTo(r.bottomRight());
    nearHill.lineTo(r.bottomLeft());
    nearHill.closeSubpath();
    s.add(nearHill, colours::hillNear);
}

void addFigureFrame(Scene& s, const Grid& grid, QRectF r)
{
    // The head centre sits at 40% of the frame height. The hair path runs over the top of the head
    // and back along a lower curve, leaving a cap shape.
    r = grid(r);
    addFrame(s, grid, r);
    s.add(rect(r.x(), r.y(), r.width(), r.height()), colours::portraitBack);
    const double cx = r.center().x();
    QPainterPath body(QPointF(r.left() + 5, r.bottom()));
    body.cubicTo(QPointF(r.left() + 6, r.bottom() - 16), QPointF(r.right() - 6, r.bottom() - 16),
                 QPointF(r.right() - 5, r.bottom()));
    body.closeSubpath();
    s.add(body, colours::shirt);
    s.add(ellipse(cx, r.top() + r.height() * 0.40, 8, 9), colours::skin);
    QPainterPath hair(QPointF(cx - 8.5, r.top() + r.height() * 0.40));
    hair.cubicTo(QPointF(cx - 9, r.top() + 6), QPointF(cx + 9, r.top() + 6),
                 QPointF(cx + 8.5, r.top() + r.height() * 0.40));
    hair.cubicTo(QPointF(cx + 4, r.top() + 12), QPointF(cx - 4, r.top() + 12),
                 QPointF(cx - 8.5, r.top() + r.height() * 0.40));
    hair.closeSubpath();
    s.add(hair, colours::hair);
}

void addHouseFrame(Scene& s, const Grid& grid, QRectF r)
{
    // The roof's base (top + 21) is 2 units below the wall's top (top + 19), so the roof covers
    // the wall's upper edge. The ground strip is 7 units tall along the bottom.
    r = grid(r);
    addFrame(s, grid, r);
    s.add(rect(r.x(), r.y(), r.width(), r.height()), QPointF(0, r.top()), QPointF(0, r.bottom()),
          {{0, colours::skyTop}, {1, colours::skyLow}});
    s.add(rect(r.x(), r.bottom() - 7, r.width(), 7), colours::hillNear);
    const double cx = r.center().x();
    s.add(rect(cx - 11, r.top() + 19, 22, r.height() - 24), colours::wall);
    QPainterPath roof(QPointF(cx - 15, r.top() + 21));
    roof.lineTo(QPointF(cx, r.top() + 7));
    roof.lineTo(QPointF(cx + 15, r.top() + 21));
    roof.closeSubpath();
    s.add(roof, colours::roof);
    s.add(rect(cx - 3.5, r.bottom() - 14, 7, 9), colours::door);
}

} // namespace

Scene detailedBook(int gridSize)
{
    const Grid grid{gridSize};
    Scene s;
    // The union makes the two halves one outline. One vertical gradient then runs across it from y
    // 50 to y 222.
    const QPainterPath cover = leftCover().united(mirrored(leftCover()));
    s.add(cover, QPointF(0, 50), QPointF(0, 222), {{0, colours::coverLight}, {1, colours::cover}});
    for (const QPainterPath& stack : {leftStack(), mirrored(leftStack())})
        s.add(stack, colours::pageEdge);
    // Thin lines on the page edges, as of the leaves of a thick book.
    for (int i = 1; i <= 2; ++i) {
        QPainterPath line = leftStack().translated(0, -4.0 * i);
        s.add(line.intersected(leftStack()), colours::pageEdgeLine);
        s.add(mirrored(line).intersected(mirrored(leftStack())), colours::pageEdgeLine);
    }
    // The pages darken towards the gutter, where they curve down.
    s.add(leftPage(), QPointF(22, 0), QPointF(128, 0),
          {{0, colours::page}, {0.78, colours::page}, {1, colours::pageShade}});
    // The gradient runs from the outer edge (x 234, the mirror of 22) in to the gutter. The shade
    // appears only in the last 22% nearest the spine.
    s.add(mirrored(leftPage()), QPointF(234, 0), QPointF(128, 0),
          {{0, colours::page}, {0.78, colours::page}, {1, colours::pageShade}});

    addLandscape(s, grid);
    addTextLines(s, grid, 36, 134, 74);
    addFigureFrame(s, grid, QRectF(146, 64, 36, 44));
    addHouseFrame(s, grid, QRectF(194, 64, 36, 44));
    addTextLines(s, grid, 146, 134, 84);

    // The ribbon lies down the gutter and hangs out below the book, ending
    // in a notch.
    const double left = grid(121), right = grid(135);
    QPainterPath ribbon(QPointF(left, 58));
    ribbon.lineTo(QPointF(right, 58));
    ribbon.lineTo(QPointF(right, 214));
    ribbon.cubicTo(QPointF(right + 1, 226), QPointF(right + 5, 236), QPointF(right + 11, 248));
    ribbon.lineTo(QPointF(right + 3, 242));
    ribbon.lineTo(QPointF(right - 3, 252));
    ribbon.cubicTo(QPointF(left + 5, 238), QPointF(left, 226), QPointF(left, 214));
    ribbon.closeSubpath();
    // The ribbon is darkest at both edges and lightest 45% of the way across, giving a rounded
    // look.
    s.add(ribbon, QPointF(left, 0), QPointF(right, 0),
          {{0, colours::ribbonDark}, {0.45, colours::ribbon}, {1, colours::ribbonDark}});
    return s;
}

} // namespace makeicon
