#include "translabelwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/core/text_fit.h"
#include "cover/fontmaker.h"
#include "platform/gbk.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace cover {

namespace {

QString toQString(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Characters that take room but leave no ink.
bool isBlank(char32_t c)
{
    return c <= U' ' || c == 0x7F || c == U'\u3000';
}

// The font of one paint, as the layout and the drawing see it. Glyphs come
// straight from the font's own face, placed where the layout put them, so
// what is drawn is exactly what was measured and no character is shaped
// twice; a character the face lacks goes through the toolkit's font
// fallback instead.
class FontGlyphs : public core::GlyphSource {
public:
    struct Glyph {
        quint32 index = 0; // 0: not in the face
        double advance = 0;
        // Read from the outline only when asked for (the fit search asks
        // for a line's first and last character only).
        mutable Ink ink;
        mutable bool inkKnown = false;
    };

    explicit FontGlyphs(const QFont& font)
        : font_(font)
        , metrics_(font)
        , raw_(QRawFont::fromFont(font))
        , line_(typoLineMetrics(font, raw_))
    {
    }

    // Puts the face's outlines where a process that has drawn nothing has
    // them. The toolkit's FreeType face is shared by every font engine of
    // one font file, and rasterising a glyph at a fractional x leaves that
    // sub-pixel offset set on the face as a translation, which outlines
    // loaded afterwards carry: an outline (what the toolkit fills for a
    // glyph too large for its glyph cache, such as a 48 px glyph drawn at
    // 2x, and what ink() measures) moves by about 1/64 px with whatever
    // glyph was last rasterised from that file anywhere in the process. A
    // new engine on the face sets the face's transformation afresh, with no
    // offset, and outline loads leave it so: making one (a copy of the font
    // at another size, dropped at once) just before the outlines are loaded
    // makes them the same whatever was drawn before.
    void settleOutlines() const
    {
        if (!raw_.isValid())
            return;
        QRawFont fresh = raw_;
        fresh.setPixelSize(raw_.pixelSize() + 1);
    }

    double advance(char32_t c) const override
    {
        // A tab is one character as wide as a space: tabs are not expanded.
        if (c == U'\t')
            c = U' ';
        else if (c < U' ' || c == 0x7F)
            return 0;
        return glyph(c).advance;
    }
    core::LineMetrics lineMetrics() const override { return line_; }
    // From the glyph's outline: the face's own bounding boxes are whole
    // pixels rounded outwards, which would cut what fits to the pixel.
    Ink ink(char32_t c) const override
    {
        const Glyph& g = glyph(c == U'\t' ? U' ' : c);
        if (!g.inkKnown) {
            if (g.index != 0)
                settleOutlines();
            const QRectF box =
                g.index != 0 ? raw_.pathForGlyph(g.index).boundingRect() : metrics_.boundingRect(toQString(c));
            g.ink = box.isEmpty() ? Ink{0, g.advance} : Ink{box.left(), box.right()};
            g.inkKnown = true;
        }
        return g.ink;
    }

    const Glyph& glyph(char32_t c) const
    {
        auto it = cache_.find(c);
        if (it != cache_.end())
            return it->second;
        Glyph g;
        const QString s = toQString(c);
        // Room for a surrogate pair, which maps to one glyph.
        quint32 indexes[2] = {0, 0};
        int count = 2;
        if (raw_.isValid() && raw_.glyphIndexesForChars(s.constData(), static_cast<int>(s.size()), indexes, &count)
            && count == 1 && indexes[0] != 0) {
            g.index = indexes[0];
            QPointF adv;
            raw_.advancesForGlyphIndexes(&g.index, &adv, 1);
            g.advance = adv.x();
        } else {
            g.index = 0;
            g.advance = metrics_.horizontalAdvance(s);
        }
        return cache_.emplace(c, g).first->second;
    }

    const QFont& font() const { return font_; }
    const QRawFont& raw() const { return raw_; }
    const QFontMetricsF& metrics() const { return metrics_; }

private:
    QFont font_;
    QFontMetricsF metrics_;
    QRawFont raw_;
    core::LineMetrics line_;
    mutable std::unordered_map<char32_t, Glyph> cache_;
};

void drawPass(QPainter& p, const core::TextLayout& layout, const FontGlyphs& glyphs, const QColor& colour,
              QPointF offset)
{
    p.setPen(colour);
    const QTransform device = p.deviceTransform();
    const bool scaled = std::abs(device.determinant()) > 1.0;
    const QFontMetricsF& fm = glyphs.metrics();
    const double underlineTop = fm.underlinePos();
    const double underlineHeight = std::max(1.0, fm.lineWidth());
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (const auto& line : layout.lines) {
        const double baseline = line.baseline + offset.y();
        indexes.clear();
        positions.clear();
        for (const auto& pc : line.chars) {
            const double x = pc.x + offset.x();
            if (!isBlank(pc.c)) {
                const FontGlyphs::Glyph& g = glyphs.glyph(pc.c);
                if (g.index != 0) {
                    indexes.push_back(g.index);
                    positions.push_back(QPointF(x, baseline));
                } else {
                    p.drawText(QPointF(x, baseline), toQString(pc.c));
                }
            }
            if (pc.underlined)
                p.fillRect(QRectF(x, baseline + underlineTop, pc.advance, underlineHeight), colour);
        }
        if (indexes.isEmpty())
            continue;
        // Drawn larger than the font's size (a 2x cover), a glyph may be
        // too large for the glyph cache and be filled from its outline.
        if (scaled)
            glyphs.settleOutlines();
        QGlyphRun run;
        run.setRawFont(glyphs.raw());
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        run.setUnderline(glyphs.font().underline());
        run.setStrikeOut(glyphs.font().strikeOut());
        p.drawGlyphRun(QPointF(0, 0), run);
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

void TransLabelWidget::set(int index, const base::Value& value)
{
    if (index < core::TransLabelSettings::kCaption || index > core::TransLabelSettings::kVAlign)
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

std::u32string TransLabelWidget::caption32() const
{
    const QList<uint> ucs4 = platform::fromGbk(settings_.caption).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

TransLabelWidget::Fit TransLabelWidget::fit() const
{
    const QFont font = makeControlFont(settings_.font);
    const int fullSize = font.pixelSize();
    if (settings_.caption.empty())
        return {fullSize, fullSize, false};
    std::string key = settings_.caption;
    key += '\0';
    key.append(reinterpret_cast<const char*>(settings_.font.data()), settings_.font.size());
    for (int v : {width(), height(), settings_.hAlign, settings_.vAlign, settings_.wordWrap, shrinkToFit_ ? 1 : 0})
        key += '\0' + std::to_string(v);
    if (key == fitKey_)
        return fit_;

    // One font per size the search asks for, each kept until it is done.
    std::map<int, std::unique_ptr<FontGlyphs>> fonts;
    auto glyphsAt = [&](int size) -> const core::GlyphSource& {
        auto& slot = fonts[size];
        if (!slot) {
            QFont sized = font;
            sized.setPixelSize(size);
            slot = std::make_unique<FontGlyphs>(sized);
        }
        return *slot;
    };
    const core::TextFlags flags{settings_.hAlign, settings_.vAlign, settings_.wordWrap == 1};
    const core::FittedText fitted =
        core::fitText(caption32(), width(), height(), flags, fullSize, shrinkToFit_, glyphsAt);
    fitKey_ = std::move(key);
    fit_ = {fitted.size, fullSize, fitted.cut};
    return fit_;
}

void TransLabelWidget::setShrinkToFit(bool on)
{
    if (on == shrinkToFit_)
        return;
    shrinkToFit_ = on;
    refresh();
}

void TransLabelWidget::paintEvent(QPaintEvent*)
{
    if (settings_.caption.empty())
        return;
    const std::u32string caption = caption32();

    // The font is made afresh for every paint from the font setting; fitting
    // may draw it smaller.
    QFont font = makeControlFont(settings_.font);
    if (shrinkToFit_) {
        const Fit f = fit();
        if (f.size != font.pixelSize())
            font.setPixelSize(f.size);
    }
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
        drawPass(p, layout, glyphs, white, {1, 1});
        drawPass(p, layout, glyphs, colour, {0, 0});
        break;
    case 2: // raised: a white copy in place, the caption 1 px right and down
        drawPass(p, layout, glyphs, white, {0, 0});
        drawPass(p, layout, glyphs, colour, {1, 1});
        break;
    case 3: // shadow: a black copy 2 px right and down
        drawPass(p, layout, glyphs, black, {2, 2});
        drawPass(p, layout, glyphs, colour, {0, 0});
        break;
    default: // none, and any out-of-range value read from a record
        drawPass(p, layout, glyphs, colour, {0, 0});
        break;
    }
}

} // namespace cover
