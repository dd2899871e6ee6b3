// Decoded frames as images Qt can draw. A frame's 0xAARRGGBB words, not
// premultiplied, are exactly Qt's 32-bit layout, so no pixel is converted:
// an image either reads a frame's pixels where they lie or takes them over.
#pragma once

#include "cover/picture/picture.h"

#include <QImage>

namespace cover {

// How an image treats a frame's alpha. Keep draws it as it is (ARGB32);
// Opaque draws every pixel as opaque (RGB32), for a frame known to be so;
// Detect looks at every pixel and is Opaque when all of them are.
enum class FrameAlpha { Keep, Opaque, Detect };

// An image over the frame's own pixels, without a copy: it, and every copy
// of it that has not been written to, must go before the frame does.
QImage borrowImage(const picture::Frame& frame, FrameAlpha alpha);

// An image that takes the frame's pixels over, without a copy; it may
// outlive everything else. Either way a frame of no size gives a null image.
QImage adoptImage(picture::Frame&& frame, FrameAlpha alpha);

} // namespace cover
