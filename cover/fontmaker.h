// Makes a control's font from its font setting: a 60-byte font record, or
// anything else for the stock default GUI font.
#pragma once

#include "base/bytes.h"
#include "cover/core/text_layout.h"

#include <QFont>
#include <QRawFont>

#include <string>

namespace cover {

// The installed face that stands in for a stored face name (GBK): the
// common Windows Song and Hei faces map to the Noto CJK serif and sans
// faces; an empty name gives the sans face, so Han characters keep their
// Simplified Chinese shapes whatever the locale; other names are kept and
// left to font matching.
QString mapFaceName(const std::string& gbkFace);

QFont makeControlFont(const base::Bytes& fontValue);

// The line a text of the font takes: the face's typographic ascender and
// descender (OS/2 table), in whole pixels, which for the CJK faces is
// exactly the em box. Their ordinary ascent and descent add almost half an
// em of room for clipping that a line of the Song faces the cover and the
// panel were laid out for doesn't have, and would push the editors' block
// past its label. Faces without those figures keep their ordinary metrics.
core::LineMetrics typoLineMetrics(const QFont& font);
// The same from the face the font resolves to, when that is at hand.
core::LineMetrics typoLineMetrics(const QFont& font, const QRawFont& raw);

} // namespace cover
