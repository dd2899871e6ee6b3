#include "fontmaker.h"

#include "cover/core/font_record.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace cover {

QString mapFaceName(const std::string& gbkFace)
{
    const QString face = platform::fromGbk(gbkFace).trimmed();
    static const char16_t* const serif[] = {u"宋体",     u"新宋体",      u"仿宋",           u"仿宋_GB2312",
                                            u"楷体",     u"楷体_GB2312", u"SimSun",         u"NSimSun",
                                            u"FangSong", u"KaiTi",       u"Times New Roman"};
    static const char16_t* const sans[] = {u"微软雅黑", u"黑体",   u"Microsoft YaHei", u"SimHei",
                                           u"Arial",    u"Tahoma", u"MS Shell Dlg",    u"MS Shell Dlg 2"};
    if (face.isEmpty())
        return platform::sansFamily();
    for (const char16_t* s : serif)
        if (face.compare(QString::fromUtf16(s), Qt::CaseInsensitive) == 0)
            return platform::serifFamily();
    for (const char16_t* s : sans)
        if (face.compare(QString::fromUtf16(s), Qt::CaseInsensitive) == 0)
            return platform::sansFamily();
    return face;
}

QFont makeControlFont(const base::Bytes& fontValue)
{
    const auto record = core::FontRecord::parse(fontValue);
    if (!record)
        return platform::defaultGuiFont();
    const core::FontRecord f = record->prepared();

    QFont font(mapFaceName(f.faceName()));
    // Chinese faces first in the fallback list, whatever face was named.
    font.setFamilies({mapFaceName(f.faceName()), platform::sansFamily()});
    font.setWeight(f.weight <= 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (f.height < 0) {
        // A negative height is the character (em) height in pixels.
        font.setPixelSize(std::max(1, -f.height));
    } else if (f.height > 0) {
        // A positive height is the cell height (ascent plus descent): scale
        // the em size so the face's cell comes out at that height.
        font.setPixelSize(100);
        const qreal cell100 = QFontMetricsF(font).height();
        const int em = cell100 > 0 ? static_cast<int>(std::lround(f.height * 100.0 / cell100)) : f.height;
        font.setPixelSize(std::max(1, em));
    } else {
        // Zero asks for the face's default size.
        font.setPixelSize(platform::defaultGuiFont().pixelSize());
    }
    if (f.width > 0) {
        // An average character width: stretch relative to the face's own.
        const qreal avg = QFontMetricsF(font).averageCharWidth();
        if (avg > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(f.width * 100.0 / avg)), 1, 4000));
    }
    return font;
}

namespace {

std::uint16_t bigEndian16(const QByteArray& table, int offset)
{
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(table[offset]) << 8)
                                      | static_cast<std::uint8_t>(table[offset + 1]));
}

} // namespace

core::LineMetrics typoLineMetrics(const QFont& font)
{
    return typoLineMetrics(font, QRawFont::fromFont(font));
}

core::LineMetrics typoLineMetrics(const QFont& font, const QRawFont& raw)
{
    if (raw.isValid()) {
        const QByteArray os2 = raw.fontTable("OS/2");
        const QByteArray head = raw.fontTable("head");
        if (os2.size() >= 72 && head.size() >= 20) {
            const int unitsPerEm = bigEndian16(head, 18);
            const int ascender = static_cast<std::int16_t>(bigEndian16(os2, 68));
            const int descender = static_cast<std::int16_t>(bigEndian16(os2, 70));
            // A descender above the baseline would make a line shorter than
            // its own ascent; such a face is treated as lacking the figures.
            if (unitsPerEm > 0 && ascender > 0 && descender <= 0) {
                const double scale = raw.pixelSize() / unitsPerEm;
                return {std::round(ascender * scale), std::round(-descender * scale)};
            }
        }
    }
    const QFontMetricsF fm(font);
    return {fm.ascent(), fm.descent()};
}

} // namespace cover
