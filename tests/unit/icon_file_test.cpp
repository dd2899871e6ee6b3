// The application icon file as committed: the icon group's directory and the
// DIB of every image, read with the project's bounds-checked reader.
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <tuple>
#include <vector>

namespace {

base::Bytes readIconFile()
{
    std::ifstream in(COVER_SOURCE_DIR "/assets/icon/app.ico", std::ios::binary);
    return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

struct DirEntry {
    std::uint8_t width, height, colourCount, reserved;
    std::uint16_t planes, bitCount;
    std::uint32_t size, offset;
};

// ICONDIR (reserved, type, count) followed by count 16-byte ICONDIRENTRYs.
bool readDirectory(base::ByteReader& r, std::uint16_t& type, std::vector<DirEntry>& entries)
{
    std::uint16_t reserved = 1, count = 0;
    if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        DirEntry e{};
        if (!r.u8(e.width) || !r.u8(e.height) || !r.u8(e.colourCount) || !r.u8(e.reserved) || !r.u16(e.planes)
            || !r.u16(e.bitCount) || !r.u32(e.size) || !r.u32(e.offset))
            return false;
        entries.push_back(e);
    }
    return true;
}

std::uint32_t rowBytes(std::uint32_t width, std::uint32_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

class IconFile : public testing::Test {
protected:
    void SetUp() override
    {
        bytes = readIconFile();
        ASSERT_FALSE(bytes.empty()) << "assets/icon/app.ico is missing";
        base::ByteReader r(bytes);
        ASSERT_TRUE(readDirectory(r, type, entries)) << "directory runs past the end of the file";
    }

    base::Bytes bytes;
    std::uint16_t type = 0;
    std::vector<DirEntry> entries;
};

TEST_F(IconFile, HoldsTheElevenImagesOfTheIconGroup)
{
    EXPECT_EQ(type, 1) << "type 1 is an icon (2 would be a cursor)";
    // (size, bit count, colour-count byte): 16 colours for 4-bit, 2 for 1-bit,
    // 0 for 8-bit and 32-bit, where the palette has 256 or more colours.
    using Key = std::tuple<int, int, int>;
    std::vector<Key> have;
    for (const DirEntry& e : entries) {
        EXPECT_EQ(e.width, e.height);
        EXPECT_EQ(e.reserved, 0);
        EXPECT_EQ(e.planes, 1);
        have.emplace_back(e.width, e.bitCount, e.colourCount);
    }
    std::vector<Key> want = {{16, 4, 16}, {32, 4, 16}, {48, 4, 16}, {16, 8, 0},   {32, 8, 0}, {48, 8, 0},
                             {16, 32, 0}, {32, 32, 0}, {48, 32, 0}, {128, 32, 0}, {32, 1, 2}};
    std::sort(have.begin(), have.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(have, want);
}

TEST_F(IconFile, EveryImageLiesInsideTheFileWithoutOverlap)
{
    const std::uint64_t directoryEnd = 6 + 16 * entries.size();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    for (const DirEntry& e : entries) {
        const std::uint64_t begin = e.offset, end = std::uint64_t(e.offset) + e.size;
        EXPECT_GE(begin, directoryEnd) << "image overlaps the directory";
        EXPECT_LE(end, bytes.size()) << "image of " << int(e.width) << " px, " << e.bitCount
                                     << " bits ends past the file";
        EXPECT_GT(e.size, 0u);
        spans.emplace_back(begin, end);
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << "two images share bytes";
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.back().second, bytes.size()) << "bytes after the last image";
}

// Each image is a BITMAPINFOHEADER, its palette, the colour bits and the AND
// mask, bottom-up, rows padded to four bytes, and exactly fills its entry.
TEST_F(IconFile, EveryImageIsACompleteDibWithAMask)
{
    for (const DirEntry& e : entries) {
        SCOPED_TRACE(testing::Message() << int(e.width) << " px, " << e.bitCount << " bits");
        ASSERT_LE(std::uint64_t(e.offset) + e.size, bytes.size());
        base::ByteReader r(base::ByteView(bytes).subspan(e.offset, e.size));
        std::uint32_t headerSize = 0, compression = 1, imageSize = 0, xppm, yppm, used = 0, important;
        std::int32_t width = 0, height = 0;
        std::uint16_t planes = 0, bits = 0;
        ASSERT_TRUE(r.u32(headerSize) && r.i32(width) && r.i32(height) && r.u16(planes) && r.u16(bits)
                    && r.u32(compression) && r.u32(imageSize) && r.u32(xppm) && r.u32(yppm) && r.u32(used)
                    && r.u32(important));
        EXPECT_EQ(headerSize, 40u);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, 2 * e.height) << "the height counts the colour bits and the mask";
        EXPECT_EQ(planes, 1);
        EXPECT_EQ(bits, e.bitCount);
        EXPECT_EQ(compression, 0u);
        const std::uint32_t paletteEntries = bits <= 8 ? (used ? used : 1u << bits) : 0;
        const std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(e.height);
        const std::uint32_t colourBytes = rowBytes(w, bits) * h, maskBytes = rowBytes(w, 1) * h;
        EXPECT_EQ(e.size, 40 + 4 * paletteEntries + colourBytes + maskBytes);

        // The mask hides the empty corner and shows the middle of the book.
        ASSERT_TRUE(r.skip(4 * paletteEntries + colourBytes));
        base::ByteView mask;
        ASSERT_TRUE(r.take(maskBytes, mask));
        auto masked = [&](std::uint32_t x, std::uint32_t y) {
            const std::uint32_t row = h - 1 - y; // bottom-up
            return (mask[row * rowBytes(w, 1) + x / 8] >> (7 - x % 8) & 1) != 0;
        };
        EXPECT_TRUE(masked(0, 0)) << "top-left corner should be transparent";
        EXPECT_FALSE(masked(w / 2, h / 2)) << "middle should be opaque";
    }
}

// A reader that takes the first 32-px entry of 16 or more colours (a colour
// count of 0 meaning 256 or more) should get the 32-bit image, the best one.
TEST_F(IconFile, FirstThirtyTwoPixelEntryOfManyColoursIsTheTrueColourOne)
{
    const auto first = std::find_if(entries.begin(), entries.end(), [](const DirEntry& e) {
        return e.width == 32 && (e.colourCount == 0 || e.colourCount >= 16);
    });
    ASSERT_NE(first, entries.end());
    EXPECT_EQ(first->bitCount, 32);
}

} // namespace
