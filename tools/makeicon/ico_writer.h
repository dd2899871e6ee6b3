// The icon group file: a directory followed by one DIB (BITMAPINFOHEADER,
// palette, colour bits bottom-up, AND mask bottom-up) per image.
#pragma once

#include "quantize.h"

#include <QByteArray>
#include <QImage>

#include <variant>
#include <vector>

namespace makeicon {

// A 32-bit entry takes the image with its alpha; a 1-, 4- or 8-bit entry
// takes a palette image.
using IconEntry = std::variant<QImage, IndexedImage>;

QByteArray writeIco(const std::vector<IconEntry>& entries);

} // namespace makeicon
