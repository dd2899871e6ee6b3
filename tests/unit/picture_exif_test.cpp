// Photos the right way up: the EXIF orientation reader, and JPEGs with each
// of the eight orientations coming out upright, at their upright size, also
// when reduced or fitted while decoding.
#include "cover/picture/exif.h"
#include "cover/picture/picture.h"
#include "jpeg_test_util.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <string>

using picture_test::Bytes;
using picture_test::pixel;

namespace {

// An APP1 payload with one directory holding the given entries.
struct Entry {
    // The defaults describe one orientation entry of type 3 (SHORT) with count 1 and value 1, so
    // `{}` gives the unrotated case; tests override single fields to build malformed entries.
    std::uint16_t tag = 0x0112, type = 3;
    std::uint32_t count = 1;
    std::uint16_t value = 1;
};

// Layout is "Exif\0\0", an eight-byte TIFF header, a two-byte entry count, twelve bytes per entry
// and a four-byte zero. One entry gives 6 + 8 + 2 + 12 + 4 = 32 bytes. The directory is always
// written straight after the header; `ifdOffset` only changes the pointer, so any value but 8
// points somewhere other than the entries.
Bytes exifBlock(const std::vector<Entry>& entries, bool bigEndian, std::uint32_t ifdOffset = 8)
{
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    // Both helpers append to `b` in the block's own byte order, so every later field follows the
    // 'II' or 'MM' marker written below.
    const auto u16 = [&](std::uint16_t v) {
        if (bigEndian)
            b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else
            b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    };
    // A 32-bit value is written as two 16-bit halves, the high half first for big-endian and last
    // for little-endian.
    const auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(static_cast<std::uint16_t>(v >> 16));
            u16(static_cast<std::uint16_t>(v));
        } else {
            u16(static_cast<std::uint16_t>(v));
            u16(static_cast<std::uint16_t>(v >> 16));
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    // The TIFF magic sits at block offsets 8 and 9; the "TIFF magic wrong" case overwrites offset
    // 8, which is its low byte in little-endian.
    u16(42);
    u32(ifdOffset);
    u16(static_cast<std::uint16_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        u16(e.value); // a SHORT sits first in the four value bytes
        u16(0);
    }
    u32(0); // no next directory
    return b;
}

// Quadrants of the stored picture: red, green / blue, white.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Each call renders the four quadrants. The sample shift picks red for c = 0, green for 1 and blue
// for 2. In a 64x32 photo, x = 40, y = 5 gives index 0 * 2 + 1, which is green. An orientation of
// 0 adds no APP1 at all. Otherwise a type-2 entry comes first, so the reader must step past it to
// the orientation.
Bytes photo(int orientation, bool bigEndian, int w = 64, int h = 32)
{
    jpeg_test::JpegSpec s;
    s.width = w;
    s.height = h;
    s.sample = [w, h](int x, int y, int c) {
        const std::uint32_t q[4] = {kRed, kGreen, kBlue, kWhite};
        return static_cast<int>((q[(y >= h / 2) * 2 + (x >= w / 2)] >> (16 - 8 * c)) & 0xFF);
    };
    if (orientation > 0)
        s.app1 = exifBlock({{0x010F, 2, 4, 0}, {0x0112, 3, 1, static_cast<std::uint16_t>(orientation)}}, bigEndian);
    return jpeg_test::makeJpeg(s);
}

// Only the low 24 bits, the colour channels, are compared, each within 40 of the wanted value,
// because the JPEG coding does not keep the quadrant colours exact.
bool close(std::uint32_t have, std::uint32_t want)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((have >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        if (d > 40 || d < -40)
            return false;
    }
    return true;
}

// The stored quadrants that end up at the upright corners: top left, top
// right, bottom left, bottom right.
struct Upright {
    int orientation;
    std::uint32_t tl, tr, bl, br;
};
// Each row says which stored quadrant lands at each upright corner. For 6, the stored bottom-left
// quadrant (blue) becomes the upright top left.
const Upright kUpright[] = {
    {1, kRed, kGreen, kBlue, kWhite}, // as stored
    {2, kGreen, kRed, kWhite, kBlue}, // mirrored left to right
    {3, kWhite, kBlue, kGreen, kRed}, // half a turn
    {4, kBlue, kWhite, kRed, kGreen}, // mirrored top to bottom
    {5, kRed, kBlue, kGreen, kWhite}, // transposed
    {6, kBlue, kRed, kWhite, kGreen}, // a quarter turn clockwise
    {7, kWhite, kGreen, kBlue, kRed}, // transposed the other way
    {8, kGreen, kWhite, kRed, kBlue}, // a quarter turn anticlockwise
};

void expectCorners(const cover::picture::Frame& f, const Upright& u, const std::string& name)
{
    // Samples sit one pixel in from each edge, so each falls well inside one quadrant whatever the
    // frame's size.
    const int r = f.width - 2, b = f.height - 2;
    EXPECT_TRUE(close(pixel(f, 1, 1), u.tl)) << name << std::hex << ": top left 0x" << pixel(f, 1, 1);
    EXPECT_TRUE(close(pixel(f, r, 1), u.tr)) << name << std::hex << ": top right 0x" << pixel(f, r, 1);
    EXPECT_TRUE(close(pixel(f, 1, b), u.bl)) << name << std::hex << ": bottom left 0x" << pixel(f, 1, b);
    EXPECT_TRUE(close(pixel(f, r, b), u.br)) << name << std::hex << ": bottom right 0x" << pixel(f, r, b);
}

} // namespace

TEST(PictureExif, TheOrientationIsReadFromTheFirstDirectory)
{
    struct Case {
        const char* name;
        Bytes block;
        int want;
    };
    std::vector<Case> cases;
    // Sixteen cases, eight orientations in each byte order. A LONG entry comes first in every one,
    // so the orientation is always found as the second entry.
    for (const bool big : {false, true})
        for (int o = 1; o <= 8; ++o)
            cases.push_back({big ? "big-endian" : "little-endian",
                             exifBlock({{0x0100, 4, 1, 640}, {0x0112, 3, 1, static_cast<std::uint16_t>(o)}}, big), o});
    cases.push_back({"no orientation tag", exifBlock({{0x0100, 4, 1, 640}}, true), 1});
    cases.push_back({"value 0", exifBlock({{0x0112, 3, 1, 0}}, true), 1});
    cases.push_back({"value 9", exifBlock({{0x0112, 3, 1, 9}}, false), 1});
    cases.push_back({"type LONG", exifBlock({{0x0112, 4, 1, 6}}, false), 1});
    cases.push_back({"count 0", exifBlock({{0x0112, 3, 0, 6}}, false), 1});
    // The one-entry block is only 32 bytes long, so an offset of 4000 points far past its end. An
    // offset of 2 points back inside the TIFF header.
    cases.push_back({"directory offset past the end", exifBlock({{0x0112, 3, 1, 6}}, false, 4000), 1});
    cases.push_back({"directory offset inside the header", exifBlock({{0x0112, 3, 1, 6}}, false, 2), 1});
    {
        Bytes b = exifBlock({{0x0100, 4, 1, 640}, {0x0112, 3, 1, 6}}, true);
        // The two-entry big-endian block is 44 bytes. Dropping 4 + 12 and adding back 6 leaves 34
        // bytes, ending partway through the second entry. That entry is the orientation, so the
        // default 1 is wanted.
        b.resize(b.size() - 4 - 12 + 6); // the second entry cut in its value
        cases.push_back({"entry cut short", b, 1});
        b = exifBlock({{0x0112, 3, 1, 6}}, true);
        // Offset 14 is the high byte of the big-endian entry count. The orientation entry that
        // does fit is still read, hence the wanted 6.
        b[6 + 8] = 0xFF; // entry count 0xFF01: far more than the block holds
        cases.push_back({"entry count beyond the block", b, 6});
    }
    {
        Bytes b = exifBlock({{0x0112, 3, 1, 6}}, false);
        // Offset 8 is the low byte of the little-endian 42. Offset 6 is the first byte-order
        // letter. Offset 0 is the 'E' of "Exif".
        b[8] = 43;
        cases.push_back({"TIFF magic wrong", b, 1});
        b = exifBlock({{0x0112, 3, 1, 6}}, false);
        b[6] = 'X';
        cases.push_back({"byte order unknown", b, 1});
        b = exifBlock({{0x0112, 3, 1, 6}}, false);
        b[0] = 'e';
        cases.push_back({"not Exif", b, 1});
    }
    cases.push_back({"empty", {}, 1});
    // These ten bytes end right after the magic, before the directory offset.
    cases.push_back({"header only", {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}, 1});
    for (const Case& c : cases)
        EXPECT_EQ(cover::picture::exifOrientation(c.block), c.want) << c.name;
}

TEST(PictureExif, EveryOrientationComesOutUprightAtItsUprightSize)
{
    for (const Upright& u : kUpright)
        for (const bool big : {false, true}) {
            const std::string name = "orientation " + std::to_string(u.orientation) + (big ? " MM" : " II");
            const auto r = cover::picture::decode(photo(u.orientation, big));
            ASSERT_TRUE(r.picture) << name;
            // Orientations 5 to 8 turn the picture by a quarter or transpose it, so the 64x32
            // stored size comes out 32x64.
            const bool swapped = u.orientation >= 5;
            EXPECT_EQ(r.picture->width, swapped ? 32 : 64) << name;
            EXPECT_EQ(r.picture->height, swapped ? 64 : 32) << name;
            const auto& f = r.picture->frames[0];
            ASSERT_EQ(f.width, r.picture->width) << name;
            expectCorners(f, u, name);
        }
    // Without any EXIF block: as stored.
    const auto r = cover::picture::decode(photo(0, false));
    ASSERT_TRUE(r.picture);
    expectCorners(r.picture->frames[0], kUpright[0], "no EXIF");
}

// The wanted sizes are upright: a reduced decode covers them the right way
// round, and a fitted one has exactly the size asked for.
TEST(PictureExif, ReducedAndFittedDecodesAreUprightToo)
{
    for (const Upright& u : kUpright) {
        // The file is stored at 256x128. For the swapped orientations, every wanted size below is
        // given upright, with the narrow side first.
        const Bytes file = photo(u.orientation, true, 256, 128);
        const bool swapped = u.orientation >= 5;
        const std::string name = "orientation " + std::to_string(u.orientation);

        cover::picture::Options reduce;
        // The minimum of 60x30 (upright) is met by a quarter of the stored size, 64x32. It is
        // turned to 32x64 for the swapped orientations.
        reduce.minWidth = swapped ? 30 : 60;
        reduce.minHeight = swapped ? 60 : 30;
        auto r = cover::picture::decode(file, reduce);
        ASSERT_TRUE(r.picture) << name;
        EXPECT_EQ(r.picture->frames[0].width, swapped ? 32 : 64) << name << ": a quarter, upright";
        EXPECT_EQ(r.picture->frames[0].height, swapped ? 64 : 32) << name;
        expectCorners(r.picture->frames[0], u, name + ", reduced");

        // With the fit and the minimum equal, the picture keeps its full upright size (256 or 128
        // wide), while the frame comes out at exactly the fitted size.
        cover::picture::Options fit;
        fit.fitWidth = swapped ? 20 : 40;
        fit.fitHeight = swapped ? 40 : 20;
        fit.minWidth = fit.fitWidth;
        fit.minHeight = fit.fitHeight;
        r = cover::picture::decode(file, fit);
        ASSERT_TRUE(r.picture) << name;
        EXPECT_EQ(r.picture->width, swapped ? 128 : 256) << name;
        EXPECT_EQ(r.picture->frames[0].width, fit.fitWidth) << name;
        EXPECT_EQ(r.picture->frames[0].height, fit.fitHeight) << name;
        expectCorners(r.picture->frames[0], u, name + ", fitted");
    }
}

TEST(PictureExif, GreyAndCmykPhotosAreTurnedToo)
{
    // The stored 16x8 picture is black in its left half and white in its right. Orientation 6
    // turns it to 8x16, with the left half at the top, hence the black at row 1 and the white at
    // row 14.
    jpeg_test::JpegSpec s;
    s.width = 16;
    s.height = 8;
    s.components = 1;
    s.space = JCS_GRAYSCALE;
    s.sample = [](int x, int, int) { return x < 8 ? 0 : 255; };
    s.app1 = exifBlock({{0x0112, 3, 1, 6}}, false);
    auto r = cover::picture::decode(jpeg_test::makeJpeg(s));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(r.picture->width, 8);
    EXPECT_EQ(r.picture->height, 16);
    EXPECT_TRUE(close(pixel(r.picture->frames[0], 3, 1), 0xFF000000u)); // stored left half is the upright top
    EXPECT_TRUE(close(pixel(r.picture->frames[0], 3, 14), 0xFFFFFFFFu));

    // The same EXIF block and layout, now in four components; only the upright height and the top
    // pixel are checked.
    s.components = 4;
    s.space = JCS_CMYK;
    s.sample = [](int x, int, int c) { return x < 8 && c == 3 ? 0 : 255; }; // inverted: black, white
    r = cover::picture::decode(jpeg_test::makeJpeg(s));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(r.picture->height, 16);
    EXPECT_TRUE(close(pixel(r.picture->frames[0], 3, 1), 0xFF000000u));
}
