#pragma once

#include <QImage>

namespace makepictures {

// The default illustration, 750x524: a long-tailed bird flying left across a
// pale sky, willow twigs hanging down the right side, and a small watermark
// in the bottom-right corner. At a scale of 2 the same drawing has twice the
// pixels across (1500x1048), for covers drawn at 2x.
QImage drawIllustration(int scale = 1);

} // namespace makepictures
