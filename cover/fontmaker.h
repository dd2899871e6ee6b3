// Makes a control's font from its font setting: a 60-byte font record, or
// anything else for the stock default GUI font.
#pragma once

#include "app/core/bytes.h"

#include <QFont>

#include <string>

namespace cover {

// The installed face that stands in for a stored face name (GBK): the
// common Windows Song and Hei faces map to the Noto CJK serif and sans
// faces; an empty name gives the sans face, so Han characters keep their
// Simplified Chinese shapes whatever the locale; other names are kept and
// left to font matching.
QString mapFaceName(const std::string& gbkFace);

QFont makeControlFont(const core::Bytes& fontValue);

} // namespace cover
