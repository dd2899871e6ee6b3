#pragma once

#include <QImage>

namespace makepictures {

// The blank cover template, 553x811: yellow band with the faint letters, the
// approval box, the volume disc, the course bar and the paper body, with the
// grey edges of a scanned book. Text areas are left clean; the cover's labels
// are drawn over it at run time. At a scale of 2 the same drawing has twice
// the pixels across (1106x1622), for covers drawn at 2x.
QImage drawCoverTemplate(int scale = 1);

} // namespace makepictures
