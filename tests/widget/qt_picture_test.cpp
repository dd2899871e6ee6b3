// Decoded frames as QImages: the same words, the format the alpha asks
// for, no copy when borrowed, and no image from a frame that cannot be one.
#include "cover/qt_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using cover::FrameAlpha;

cover::picture::Frame frameOf(int w, int h, std::vector<std::uint32_t> pixels)
{
    cover::picture::Frame f;
    f.width = w;
    f.height = h;
    f.pixels = std::move(pixels);
    return f;
}

TEST(QtPicture, FormatAndPixels)
{
    const std::vector<std::uint32_t> seeThrough = {0xFF112233u, 0x80445566u, 0x00000000u, 0xFFFFFFFFu};
    const std::vector<std::uint32_t> solid = {0xFF112233u, 0xFF445566u, 0xFF000000u, 0xFFFFFFFFu};
    const struct {
        const char* what;
        const std::vector<std::uint32_t>& pixels;
        FrameAlpha alpha;
        QImage::Format want;
    } cases[] = {
        {"kept alpha", seeThrough, FrameAlpha::Keep, QImage::Format_ARGB32},
        {"kept alpha, all opaque", solid, FrameAlpha::Keep, QImage::Format_ARGB32},
        {"known opaque", solid, FrameAlpha::Opaque, QImage::Format_RGB32},
        {"detected: some see-through", seeThrough, FrameAlpha::Detect, QImage::Format_ARGB32},
        {"detected: all opaque", solid, FrameAlpha::Detect, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const cover::picture::Frame frame = frameOf(2, 2, c.pixels);
        const QImage borrowed = cover::borrowImage(frame, c.alpha);
        QImage adopted = cover::adoptImage(frameOf(2, 2, c.pixels), c.alpha);
        EXPECT_EQ(borrowed.format(), c.want) << "have " << borrowed.format() << ", want " << c.want;
        EXPECT_EQ(adopted.format(), c.want) << "have " << adopted.format() << ", want " << c.want;
        // Borrowed: over the frame's own words.
        EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(borrowed.constBits()), frame.pixels.data());
        for (int i = 0; i < 4; ++i) {
            const QRgb want = c.want == QImage::Format_RGB32 ? (c.pixels[i] | 0xFF000000u) : c.pixels[i];
            EXPECT_EQ(borrowed.pixel(i % 2, i / 2), want) << "pixel " << i;
            EXPECT_EQ(adopted.pixel(i % 2, i / 2), want) << "pixel " << i;
        }
    }
}

// No size, or fewer words than the size needs: a null image, never a read
// past the end of the frame's pixels.
TEST(QtPicture, NoImageFromAFrameThatCannotBeOne)
{
    const cover::picture::Frame frames[] = {
        frameOf(0, 0, {}),
        frameOf(0, 3, {1, 2, 3}),
        frameOf(4, 4, std::vector<std::uint32_t>(15, 0xFF000000u)),
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.width) + "x" + std::to_string(f.height));
        EXPECT_TRUE(cover::borrowImage(f, FrameAlpha::Keep).isNull());
        EXPECT_TRUE(cover::adoptImage(cover::picture::Frame(f), FrameAlpha::Detect).isNull());
    }
}

} // namespace
