#pragma once

#include <QImage>

namespace makepictures {

// The blank cover template, 553x811: yellow band with the faint letters, the
// approval box, the volume disc, the course bar and the paper body, with the
// grey edges of a scanned book. Text areas are left clean; the cover's labels
// are drawn over it at run time.
QImage drawCoverTemplate();

} // namespace makepictures
