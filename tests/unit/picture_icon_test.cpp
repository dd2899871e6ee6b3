/*
 * Tests how cover::picture::decode handles icon and cursor files built in memory. entryImage
 * produces the DIB of one entry: colour rows followed by a 1-bit mask, with the header height
 * doubled to cover both. entry wraps that DIB with directory fields, and iconFile from the test
 * helpers joins the entries into a file. The tests check which entry is chosen when no size is
 * asked for, how the mask and 32-bit alpha give transparency, and which malformed inputs give
 * which Error.
 */
#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

using cover::picture::Error;
using cover::picture::Kind;
using namespace picture_test;

namespace {

// A size x size entry of one colour (index 1 of a 16-colour palette, or the
// colour itself at 24/32 bits) with the mask bits `masked` decides.
Bytes entryImage(
    int size, int bitCount, std::uint32_t colour,
    const std::function<bool(int, int)>& masked = [](int, int) { return false; }, std::uint8_t alpha = 0)
{
    Dib d;
    d.width = size;
    // Icon DIB headers count the colour rows plus the mask rows, so a 32 px entry says 64; the
    // decoder is expected to halve it, as the test at 260 checks.
    d.height = 2 * size;
    d.bitCount = bitCount;
    // Only palette index 1 holds the colour and every pixel is packed as index 1, so a 4-bit entry
    // gets 16 palette slots, 15 of them black.
    if (bitCount <= 8) {
        d.palette.assign(std::size_t{1} << bitCount, 0);
        d.palette[1] = colour;
    }
    // At 24 or 32 bits the pixel value is the colour itself, with `alpha` in the top byte; the
    // default alpha of 0 matters for the all-zero-alpha rule tested below.
    d.pixels = packRows(size, size, bitCount, false, [&](int, int) {
        return bitCount <= 8 ? 1u : (colour | static_cast<std::uint32_t>(alpha) << 24);
    });
    // A mask bit of 1 marks a transparent pixel; the default callback leaves every pixel opaque.
    const Bytes mask = packRows(size, size, 1, false, [&](int x, int y) { return masked(x, y) ? 1u : 0u; });
    // The mask comes last, so for a 32x32 entry (32 rows of 4 bytes) cutting 128 bytes off the
    // file removes exactly the mask.
    d.pixels.insert(d.pixels.end(), mask.begin(), mask.end());
    return dibBytes(d);
}

// The directory's colour count and bit count are set apart from the image, because the choice rule
// reads the directory's colour count.
IconEntry entry(std::uint8_t size, std::uint8_t colours, int bitCount, std::uint32_t colour)
{
    IconEntry e;
    e.width = e.height = size;
    e.colours = colours;
    e.bitCount = static_cast<std::uint16_t>(bitCount);
    e.image = entryImage(size, bitCount, colour);
    return e;
}

} // namespace

TEST(PictureIcon, ChoosesTheFirst32PixelEntryWith16OrMoreColoursElseTheLast)
{
    struct Case {
        const char* name;
        std::vector<IconEntry> entries;
        std::uint32_t wantColour;
        int wantSize;
    };
    const Case cases[] = {
        {"32 px, 16 colours after a 16 px one",
         {entry(16, 16, 4, 0xFF0000), entry(32, 16, 4, 0x00FF00), entry(32, 0, 8, 0x0000FF)},
         0x00FF00,
         32},
        // A colour count of 0 is 256 or more colours: that entry qualifies.
        {"32 px, colour count 0",
         {entry(16, 0, 32, 0xFF0000), entry(32, 0, 32, 0x00FF00), entry(48, 0, 32, 0x0000FF)},
         0x00FF00,
         32},
        {"none qualifies: the last",
         {entry(32, 2, 1, 0xFF0000), entry(32, 8, 4, 0x00FF00), entry(16, 16, 4, 0x0000FF)},
         0x0000FF,
         16},
        {"only entry", {entry(48, 0, 24, 0x123456)}, 0x123456, 48},
    };
    for (const auto& c : cases) {
        // No options are passed, so the default choice rule picks the entry.
        const auto r = cover::picture::decode(iconFile(c.entries));
        ASSERT_TRUE(r.picture) << c.name << ": " << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->kind, Kind::Icon);
        EXPECT_EQ(r.picture->width, c.wantSize) << c.name;
        EXPECT_EQ(r.picture->height, c.wantSize) << c.name;
        // Alpha is expected to be 0xFF because every mask bit is 0.
        EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), 0xFF000000u | c.wantColour) << c.name;
    }
}

TEST(PictureIcon, MaskMakesPixelsTransparentAndSizeIsHalfTheBitmapHeight)
{
    IconEntry e = entry(32, 16, 4, 0xFF0000);
    e.image = entryImage(32, 4, 0xFF0000, [](int x, int y) { return x < 4 || y >= 30; });
    // Passing 2 as the second argument makes the decoder report a cursor rather than an icon, as
    // the next check expects.
    auto r = cover::picture::decode(iconFile({e}, 2));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, Kind::Cursor);
    EXPECT_EQ(r.picture->height, 32); // the bitmap says 64: colour and mask
    const auto& f = r.picture->frames[0];
    // Column 3 lies inside x < 4 and row 31 inside y >= 30, so both are masked; (4,0) and (31,29)
    // lie outside both bands and stay opaque red.
    EXPECT_EQ(pixel(f, 3, 0) >> 24, 0u);
    EXPECT_EQ(pixel(f, 10, 31) >> 24, 0u);
    EXPECT_EQ(pixel(f, 4, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(f, 31, 29), 0xFFFF0000u);

    // The directory's size bytes play no part: the bitmap gives the size.
    e.width = e.height = 16;
    r = cover::picture::decode(iconFile({e}));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(r.picture->width, 32);
}

TEST(PictureIcon, ThirtyTwoBitEntriesUseTheirAlphaUnlessItIsAllZero)
{
    const auto masked = [](int x, int) { return x == 0; };
    IconEntry e = entry(32, 0, 32, 0);
    // Every pixel has alpha 0x80, which is nonzero, so alpha is used and column 0's mask bit has
    // no effect.
    e.image = entryImage(32, 32, 0x00FF00, masked, 0x80);
    auto r = cover::picture::decode(iconFile({e}));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), 0x8000FF00u); // mask ignored
    EXPECT_EQ(pixel(r.picture->frames[0], 1, 0), 0x8000FF00u);

    // With alpha 0 everywhere the decoder falls back to the mask, so column 0 turns transparent
    // and the rest turns opaque.
    e.image = entryImage(32, 32, 0x00FF00, masked, 0);
    r = cover::picture::decode(iconFile({e}));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(pixel(r.picture->frames[0], 0, 0) >> 24, 0u); // mask applies
    EXPECT_EQ(pixel(r.picture->frames[0], 1, 0), 0xFF00FF00u);
}

TEST(PictureIcon, RefusesWithANamedError)
{
    const IconEntry good = entry(32, 16, 4, 0xFF0000);
    struct Case {
        const char* name;
        Bytes bytes;
        Error want;
    };
    std::vector<Case> cases;
    {
        Bytes b = iconFile({good, good});
        // 6 header bytes, one whole 16-byte entry, then only 8 bytes of the second.
        b.resize(6 + 16 + 8); // second directory entry cut
        cases.push_back({"directory cut short", b, Error::Truncated});
    }
    {
        Bytes b = iconFile({good});
        // Bytes 12 to 15 of a directory entry hold the image offset in little-endian order;
        // setting the low two to 0xFF pushes it far past the file.
        b[6 + 12] = 0xFF; // entry offset far past the end
        b[6 + 13] = 0xFF;
        cases.push_back({"entry offset past the end", b, Error::Truncated});
    }
    {
        Bytes b = iconFile({good});
        // For this 32x32 4-bit entry the colour rows take 512 bytes and the mask 128, so cutting
        // 328 bytes leaves only part of the colour rows.
        b.resize(b.size() - 128 - 200); // mask and part of the colour rows gone
        cases.push_back({"colour rows cut short", b, Error::Truncated});
    }
    {
        IconEntry e = good;
        // Byte 16 of the DIB header is the low byte of the compression field.
        e.image[16] = 2; // compression RLE4
        cases.push_back({"compressed bitmap", iconFile({e}), Error::Unsupported});
    }
    {
        IconEntry e = good;
        // Bytes 4 to 7 hold the width and 8 to 11 the height; these sizes must give TooLarge
        // before any buffer is made for them.
        e.image[4] = e.image[5] = 0xFF; // width 65535
        e.image[8] = e.image[9] = 0xFF; // height 65535 * 2
        e.image[10] = 0x01;
        cases.push_back({"absurd bitmap size", iconFile({e}), Error::TooLarge});
    }
    {
        IconEntry e = good;
        // A height of 1 halves to zero colour rows, which counts as a bad header rather than an
        // empty picture.
        e.image[8] = 1; // height 1: no colour rows at all
        e.image[9] = 0;
        cases.push_back({"bitmap height 1", iconFile({e}), Error::BadHeader});
    }
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(c.bytes);
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }

    // Without its mask the entry still shows, opaque.
    Bytes b = iconFile({good});
    // Removing exactly the 128 mask bytes still decodes, with every pixel opaque.
    b.resize(b.size() - 128);
    const auto r = cover::picture::decode(b);
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), 0xFFFF0000u);
}
