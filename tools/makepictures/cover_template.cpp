#include "cover_template.h"

#include "glyphs.h"
#include "noise.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace makepictures {
namespace {

constexpr int kWidth = 553;
constexpr int kHeight = 811;

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The band fades evenly from its saturated colour at the top to its pale
// colour at y 200 and on to the paper colour at y 240. The corner at y 200 is
// rounded off over a few rows so that the eye sees no seam there.
Rgb bandColour(const CoverStyle& style, double y)
{
    auto piecewise = [&style](double v) {
        if (v <= 200)
            return mix(style.bandTop, style.bandPale, std::max(v, 0.0) / 200);
        if (v <= 240)
            return mix(style.bandPale, style.paper, (v - 200) / 40);
        return style.paper;
    };
    constexpr int kSpread = 8;
    Rgb sum{0, 0, 0};
    for (int d = -kSpread; d <= kSpread; ++d) {
        const Rgb c = piecewise(y + d);
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
    }
    const double n = 2 * kSpread + 1;
    return {sum.r / n, sum.g / n, sum.b / n};
}

// A letter a shade deeper than the band beneath it: pulled towards the band's
// saturated top colour and darkened a touch, so it stays visible but faint
// from the top of the band down into its pale part.
Rgb letterColour(const CoverStyle& style, Rgb band)
{
    const Rgb deeper = mix(band, style.bandTop, 0.12);
    return {deeper.r * style.letterShade.r, deeper.g * style.letterShade.g, deeper.b * style.letterShade.b};
}

struct LetterBox {
    QChar letter;
    double left, width;
};

// Where the watermark's letters stand across the cover: YUWEN as it was
// first drawn by eye; any other word with gaps of 19 px, each letter as wide
// as its glyph in proportion, the first running a fifth of its width off
// the left edge and the last a tenth off the right, much as Y and N do.
std::vector<LetterBox> letterBoxes(const QString& word)
{
    if (word == QLatin1String("YUWEN"))
        return {{u'Y', -34, 104}, {u'U', 90, 98}, {u'W', 205, 130}, {u'E', 353, 88}, {u'N', 462, 104}};
    constexpr double kGap = 19, kOffLeft = 0.2, kOffRight = 0.1;
    std::vector<double> widths;
    double glyphs = 0;
    for (const QChar c : word) {
        widths.push_back(textOutline(sansBoldFile(), 200, QString(c)).boundingRect().width());
        glyphs += widths.back();
    }
    const double stretch = (kWidth - kGap * static_cast<double>(word.size() - 1))
        / (glyphs - kOffLeft * widths.front() - kOffRight * widths.back());
    std::vector<LetterBox> boxes;
    double left = -kOffLeft * widths.front() * stretch;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const double width = widths[static_cast<std::size_t>(i)] * stretch;
        boxes.push_back({word[i], left, width});
        left += width + kGap;
    }
    return boxes;
}

// Coverage (0..255) of the watermark's letters, each stretched into a tall
// box that runs from above the top edge down to y 190; the first and last
// run off the left and right edges.
QImage letterMask(const QString& word, int scale)
{
    QImage mask(kWidth * scale, kHeight * scale, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);

    constexpr double kTop = -74, kBottom = 190;
    for (const LetterBox& box : letterBoxes(word)) {
        const QPainterPath glyph = textOutline(sansBoldFile(), 200, QString(box.letter));
        const QRectF r = glyph.boundingRect();
        QTransform t;
        t.translate(box.left, kTop);
        t.scale(box.width / r.width(), (kBottom - kTop) / r.height());
        t.translate(-r.left(), -r.top());
        p.drawPath(t.map(glyph));
    }
    return mask;
}

// Where the centre of pixel `i` of a drawing `scale` times the size lies,
// in pixels of the drawing at its own size (`i` itself at scale 1).
double at(int i, int scale)
{
    return (i + 0.5) / scale - 0.5;
}

// Paper grain: soft blotches at three scales, in grey levels around 0.
std::vector<double> paperGrain(int scale)
{
    const ValueNoise coarse(kWidth, kHeight, 61, 0x5eed0001);
    const ValueNoise medium(kWidth, kHeight, 17, 0x5eed0002);
    const ValueNoise fine(kWidth, kHeight, 5, 0x5eed0003);
    const int width = kWidth * scale, height = kHeight * scale;
    std::vector<double> grain(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double gx = at(x, scale), gy = at(y, scale);
            grain[static_cast<std::size_t>(y) * width + x] =
                1.3 * coarse.at(gx, gy) + 0.8 * medium.at(gx, gy) + 0.45 * fine.at(gx, gy);
        }
    return grain;
}

QRgb toPixel(Rgb c)
{
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

void paintBackground(QImage& image, const CoverStyle& style, int scale)
{
    const QImage mask = letterMask(QString::fromLatin1(style.pinyin), scale);
    for (int y = 0; y < image.height(); ++y) {
        const Rgb band = bandColour(style, at(y, scale));
        const Rgb letter = letterColour(style, band);
        const uchar* cover = mask.constScanLine(y);
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = toPixel(mix(band, letter, cover[x] / 255.0));
    }
}

// Short faint fibres, as in cheap printing paper.
void paintFibres(QPainter& p)
{
    Rng rng(0x5eed0004);
    for (int i = 0; i < 420; ++i) {
        const double x = rng.uniform(0, kWidth), y = rng.uniform(0, kHeight);
        const double angle = rng.uniform(0, 2 * M_PI), length = rng.uniform(4, 14);
        const double bend = rng.uniform(-3, 3);
        const QPointF a(x, y), b(x + std::cos(angle) * length, y + std::sin(angle) * length);
        const QPointF mid = (a + b) / 2 + QPointF(-std::sin(angle) * bend, std::cos(angle) * bend);
        QPainterPath fibre(a);
        fibre.quadTo(mid, b);
        const bool dark = rng.unit() < 0.6;
        p.setPen(QPen(dark ? QColor(120, 110, 100, 9) : QColor(255, 255, 255, 22), rng.uniform(0.6, 1.1)));
        p.drawPath(fibre);
    }
}

void paintMarks(QPainter& p, const CoverStyle& style)
{
    // Approval box: x 17-165, y 31-70; the 1-px outline is centred on the
    // half-pixel so that it covers exactly the outermost pixels.
    p.setPen(QPen(style.boxOutline, 1.0));
    p.setBrush(style.box);
    p.drawRoundedRect(QRectF(17.5, 31.5, 148, 39), 10, 10);

    p.setPen(Qt::NoPen);
    p.setBrush(style.marks);
    // Volume disc: pixels 393-435 across, centred on pixel 414,181.
    p.drawEllipse(QPointF(414.5, 181.5), 21.5, 21.5);
    // Course bar: x 127-437, y 217-240.
    p.drawRect(QRectF(127, 217, 311, 24));
}

void addGrain(QImage& image, int scale)
{
    const std::vector<double> grain = paperGrain(scale);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double g = grain[static_cast<std::size_t>(y) * width + x];
            const QRgb c = row[x];
            row[x] = toPixel({qRed(c) + g, qGreen(c) + g, qBlue(c) + g});
        }
    }
}

// The page edge of a scanned book: two grey columns at the left with a soft
// shadow next to them, and a darker grey row at the bottom; each as many
// pixels wide as the drawing's scale.
void paintEdges(QImage& image, int scale)
{
    const double shade[] = {0.955, 0.975, 0.99};
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 2 * scale; ++x)
            row[x] = qRgb(170, 170, 175);
        for (int x = 2 * scale; x < 5 * scale; ++x) {
            const double f = shade[x / scale - 2];
            const QRgb c = row[x];
            row[x] = toPixel({qRed(c) * f, qGreen(c) * f, qBlue(c) * f});
        }
    }
    const int height = image.height();
    for (int k = 0; k < scale; ++k) {
        QRgb* bottom = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - k));
        QRgb* above = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - scale - k));
        for (int x = 0; x < image.width(); ++x) {
            bottom[x] = qRgb(135, 135, 137);
            const QRgb c = above[x];
            above[x] = toPixel({qRed(c) * 0.97, qGreen(c) * 0.97, qBlue(c) * 0.97});
        }
    }
}

} // namespace

std::span<const CoverStyle> coverStyles()
{
    // Each band's top is the colour a shelf of that subject's books shows;
    // its pale end and the paper stay light enough for the dark subject
    // title that stands over the band's lower half, and the disc and bar
    // dark enough for the white volume number and course kind on them.
    static const CoverStyle styles[] = {
        {"语文",
         "YUWEN",
         "cover_template",
         {252, 200, 5},
         {249, 237, 197},
         {245, 244, 250},
         {0.972, 0.962, 0.95},
         QColor(163, 129, 82),
         QColor(234, 229, 225),
         QColor(150, 116, 72)},
        {"数学",
         "SHUXUE",
         "cover_template-shuxue",
         {52, 132, 214},
         {212, 230, 248},
         {244, 246, 251},
         {0.95, 0.95, 0.96},
         QColor(38, 88, 158),
         QColor(226, 233, 243),
         QColor(52, 92, 150)},
        {"英语",
         "YINGYU",
         "cover_template-yingyu",
         {232, 84, 88},
         {250, 222, 218},
         {247, 244, 245},
         {0.96, 0.95, 0.95},
         QColor(172, 50, 62),
         QColor(240, 228, 228),
         QColor(160, 70, 76)},
        {"物理",
         "WULI",
         "cover_template-wuli",
         {122, 92, 196},
         {228, 220, 246},
         {245, 244, 251},
         {0.955, 0.95, 0.96},
         QColor(86, 62, 148),
         QColor(232, 228, 242),
         QColor(98, 78, 150)},
        {"化学",
         "HUAXUE",
         "cover_template-huaxue",
         {28, 164, 140},
         {208, 240, 230},
         {243, 248, 247},
         {0.95, 0.96, 0.955},
         QColor(16, 112, 98),
         QColor(224, 238, 234),
         QColor(40, 112, 100)},
        {"历史",
         "LISHI",
         "cover_template-lishi",
         {178, 92, 48},
         {242, 224, 204},
         {248, 245, 240},
         {0.96, 0.95, 0.94},
         QColor(128, 62, 36),
         QColor(238, 230, 220),
         QColor(128, 82, 56)},
    };
    return styles;
}

QImage drawCoverTemplate(const CoverStyle& style, int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    paintBackground(image, style, scale);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintFibres(p);
        paintMarks(p, style);
    }
    addGrain(image, scale);
    paintEdges(image, scale);
    return image;
}

} // namespace makepictures
