#include "translabelwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/fontmaker.h"
#include "platform/gbk.h"

#include <QFontMetricsF>
#include <QMoveEvent>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <string>
#include <unordered_map>

namespace cover {

namespace {

std::uint16_t bigEndian16(const QByteArray& table, int offset)
{
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(table[offset]) << 8)
        | static_cast<std::uint8_t>(table[offset + 1]));
}

// Lines are spaced by the face's typographic ascender and descender (for
// the CJK faces: exactly the em box), the way the Song faces the cover was
// laid out for space them; the generous ascent and descent the CJK faces
// give for clipping would push the editors' block past its label. Faces
// without those figures keep their ordinary metrics.
core::LineMetrics lineMetricsOf(const QFont& font, const QFontMetricsF& fm)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        const QByteArray os2 = raw.fontTable("OS/2");
        const QByteArray head = raw.fontTable("head");
        if (os2.size() >= 72 && head.size() >= 20) {
            const int unitsPerEm = bigEndian16(head, 18);
            const int ascender = static_cast<std::int16_t>(bigEndian16(os2, 68));
            const int descender = static_cast<std::int16_t>(bigEndian16(os2, 70));
            if (unitsPerEm > 0 && ascender > 0 && ascender - descender > 0) {
                const double scale = raw.pixelSize() / unitsPerEm;
                return {std::round(ascender * scale), std::round(-descender * scale)};
            }
        }
    }
    return {fm.ascent(), fm.descent()};
}

QString toQString(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Characters that take room but leave no ink.
bool isBlank(char32_t c)
{
    return c <= U' ' || c == 0x7F || c == U'\u3000';
}

// The font of one paint as the layout sees it.
class FontGlyphs : public core::GlyphSource {
public:
    explicit FontGlyphs(const QFont& font)
        : font_(font)
        , metrics_(font)
        , line_(lineMetricsOf(font, metrics_))
    {
    }

    double advance(char32_t c) const override
    {
        // A tab is one character as wide as a space: tabs are not expanded.
        if (c == U'\t')
            c = U' ';
        else if (c < U' ' || c == 0x7F)
            return 0;
        auto it = cache_.find(c);
        if (it == cache_.end())
            it = cache_.emplace(c, metrics_.horizontalAdvance(toQString(c))).first;
        return it->second;
    }
    core::LineMetrics lineMetrics() const override { return line_; }
    const QFontMetricsF& metrics() const { return metrics_; }

private:
    QFont font_;
    QFontMetricsF metrics_;
    core::LineMetrics line_;
    mutable std::unordered_map<char32_t, double> cache_;
};

void drawPass(QPainter& p, const core::TextLayout& layout, const QFontMetricsF& fm, const QColor& colour,
    QPointF offset)
{
    p.setPen(colour);
    const double underlineTop = fm.underlinePos();
    const double underlineHeight = std::max(1.0, fm.lineWidth());
    for (const auto& line : layout.lines) {
        const double baseline = line.baseline + offset.y();
        for (const auto& pc : line.chars) {
            const double x = pc.x + offset.x();
            if (!isBlank(pc.c))
                p.drawText(QPointF(x, baseline), toQString(pc.c));
            if (pc.underlined)
                p.fillRect(QRectF(x, baseline + underlineTop, pc.advance, underlineHeight), colour);
        }
    }
}

} // namespace

TransLabelWidget::TransLabelWidget(QWidget* parent, core::TransLabelSettings settings, const CreateParams&)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    // Never opaque: no background fill and no opaque-paint promise, so what
    // lies beneath is painted first wherever the label is painted.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFocusPolicy(Qt::NoFocus);
}

Control* TransLabelWidget::create(const CreateParams& params)
{
    return createControl<TransLabelWidget, core::TransLabelSettings>(params);
}

void TransLabelWidget::set(int index, const core::Value& value)
{
    if (index < 8 || index > 14)
        return;
    settings_.set(index, value);
    refresh();
}

void TransLabelWidget::refresh()
{
    // A non-opaque widget's synchronous repaint repaints the windows beneath
    // its rectangle first, from the top-level window down, and then the label
    // itself, all before it returns.
    if (isVisible()) {
        repaint();
        return;
    }
    // A hidden label draws nothing, but what lies beneath it is repainted all
    // the same, so the area is right whatever was there before.
    QWidget* parent = parentWidget();
    if (parent && parent->isVisible())
        parent->repaint(geometry());
}

void TransLabelWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The old place shows what lies beneath it again and the new one the
    // caption, at once rather than at the next paint cycle.
    QWidget* parent = parentWidget();
    if (isVisible() && parent)
        parent->repaint(QRect(event->oldPos(), size()) | geometry());
}

void TransLabelWidget::paintEvent(QPaintEvent*)
{
    if (settings_.caption.empty())
        return;
    const QString text = platform::fromGbk(settings_.caption);
    const QList<uint> ucs4 = text.toUcs4();
    const std::u32string caption(ucs4.begin(), ucs4.end());

    // The font is made afresh for every paint from the font setting.
    const QFont font = makeControlFont(settings_.font);
    const FontGlyphs glyphs(font);
    const core::TextFlags flags{settings_.hAlign, settings_.vAlign, settings_.wordWrap == 1};
    const core::TextLayout layout = core::layoutText(caption, width(), height(), flags, glyphs);

    // The painter clips to the label's own rectangle: text that does not fit
    // is cut at the label's edges, and nothing else is drawn.
    QPainter p(this);
    p.setFont(font);
    const QColor colour = fromColourRef(settings_.textColour);
    const QColor white(255, 255, 255), black(0, 0, 0);
    switch (settings_.textEffect) {
    case 1: // sunken: a white copy 1 px right and down
        drawPass(p, layout, glyphs.metrics(), white, {1, 1});
        drawPass(p, layout, glyphs.metrics(), colour, {0, 0});
        break;
    case 2: // raised: a white copy in place, the caption 1 px right and down
        drawPass(p, layout, glyphs.metrics(), white, {0, 0});
        drawPass(p, layout, glyphs.metrics(), colour, {1, 1});
        break;
    case 3: // shadow: a black copy 2 px right and down
        drawPass(p, layout, glyphs.metrics(), black, {2, 2});
        drawPass(p, layout, glyphs.metrics(), colour, {0, 0});
        break;
    default: // none, and any out-of-range value read from a record
        drawPass(p, layout, glyphs.metrics(), colour, {0, 0});
        break;
    }
}

} // namespace cover
