/*
 * Turns a line of text into one vector outline by reading a font file directly. Each glyph's path
 * is shifted to a running pen position along baseline y 0, then the pen moves on by that glyph's
 * advance.
 */
#include "glyphs.h"

#include <QList>
#include <QPointF>
#include <QRawFont>

#include <cstdio>
#include <cstdlib>

namespace makepictures {

QString sansRegularFile()
{
    return QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
}

QString sansBoldFile()
{
    return QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
}

QPainterPath textOutline(const QString& fontFile, double pixelSize, const QString& text)
{
    const QRawFont font(fontFile, pixelSize, QFont::PreferNoHinting);
    if (!font.isValid()) {
        std::fprintf(stderr, "makepictures: cannot read the font %s (package fonts-noto-cjk)\n", qPrintable(fontFile));
        std::exit(1);
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QPainterPath outline;
    QPointF pen(0, 0);
    // Each glyph is placed before the pen moves by its own advance. With advances of 12 px, glyphs
    // start at x 0, 12 and 24.
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        outline.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances[i];
    }
    return outline;
}

} // namespace makepictures
