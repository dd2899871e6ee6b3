#include "qt_picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cover {

namespace {

QImage::Format formatOf(const picture::Frame& frame, FrameAlpha alpha)
{
    switch (alpha) {
    case FrameAlpha::Keep: return QImage::Format_ARGB32;
    case FrameAlpha::Opaque: return QImage::Format_RGB32;
    case FrameAlpha::Detect: break;
    }
    const bool opaque =
        std::all_of(frame.pixels.begin(), frame.pixels.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    return opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32;
}

// A frame whose pixels do not cover its declared size is no image either,
// so nothing past the end of its vector is ever read.
bool drawable(const picture::Frame& frame)
{
    return frame.width > 0 && frame.height > 0
        && frame.pixels.size() >= static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

} // namespace

QImage borrowImage(const picture::Frame& frame, FrameAlpha alpha)
{
    if (!drawable(frame))
        return {};
    return QImage(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height, frame.width * 4,
                  formatOf(frame, alpha));
}

QImage adoptImage(picture::Frame&& frame, FrameAlpha alpha)
{
    if (!drawable(frame))
        return {};
    const QImage::Format format = formatOf(frame, alpha);
    auto* pixels = new std::vector<std::uint32_t>(std::move(frame.pixels));
    QImage image(
        reinterpret_cast<uchar*>(pixels->data()), frame.width, frame.height, frame.width * 4, format,
        [](void* p) { delete static_cast<std::vector<std::uint32_t>*>(p); }, pixels);
    // An image Qt refuses to make never calls its clean-up.
    if (image.isNull())
        delete pixels;
    return image;
}

} // namespace cover
