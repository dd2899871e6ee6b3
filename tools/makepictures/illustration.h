#pragma once

#include <QImage>

namespace makepictures {

// The default illustration, 750x524: a long-tailed bird flying left across a
// pale sky, willow twigs hanging down the right side, and a small watermark
// in the bottom-right corner.
QImage drawIllustration();

} // namespace makepictures
