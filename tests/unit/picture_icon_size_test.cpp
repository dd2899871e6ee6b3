// Asking the icon decoder for the entry of a given size (the window's small
// and large icons), on made-up files and on the application icon itself.
#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace picture_test;

namespace {

// A size x size entry of one colour; `directoryBits` is what the directory
// claims, which need not be what the image holds.
IconEntry solid(std::uint8_t size, int bitCount, std::uint32_t colour, std::uint16_t directoryBits)
{
    Dib d;
    d.width = size;
    d.height = 2 * size;
    d.bitCount = bitCount;
    if (bitCount <= 8) {
        d.palette.assign(std::size_t{1} << bitCount, 0);
        d.palette[1] = colour;
    }
    d.pixels = packRows(size, size, bitCount, false, [&](int, int) { return bitCount <= 8 ? 1u : colour; });
    const Bytes mask = packRows(size, size, 1, false, [](int, int) { return 0u; });
    d.pixels.insert(d.pixels.end(), mask.begin(), mask.end());
    IconEntry e;
    e.width = e.height = size;
    e.colours = bitCount < 8 ? static_cast<std::uint8_t>(1u << bitCount) : 0;
    e.bitCount = directoryBits;
    e.image = dibBytes(d);
    return e;
}

cover::picture::Options sized(int size)
{
    cover::picture::Options o;
    o.iconSize = size;
    return o;
}

// The application icon's file as committed.
Bytes appIcon()
{
    return readFile(COVER_SOURCE_DIR "/assets/icon/app.ico");
}

// A file holding only entry `index` of `ico`, so it can be decoded alone.
Bytes singleEntry(const Bytes& ico, std::size_t index)
{
    const std::uint8_t* e = ico.data() + 6 + 16 * index;
    const std::uint32_t size = e[8] | e[9] << 8 | e[10] << 16 | static_cast<std::uint32_t>(e[11]) << 24;
    const std::uint32_t offset = e[12] | e[13] << 8 | e[14] << 16 | static_cast<std::uint32_t>(e[15]) << 24;
    Bytes out = {0, 0, 1, 0, 1, 0};
    out.insert(out.end(), e, e + 12);
    for (std::uint32_t v = 22, i = 0; i < 4; ++i, v >>= 8)
        out.push_back(static_cast<std::uint8_t>(v));
    out.insert(out.end(), ico.begin() + offset, ico.begin() + offset + size);
    return out;
}

} // namespace

TEST(PictureIconSize, TakesTheDeepestEntryOfTheWidthAsItsImageSays)
{
    struct Case {
        const char* name;
        std::vector<IconEntry> entries;
        int size;
        std::uint32_t wantColour;
        int wantSize;
    };
    const Case cases[] = {
        {"deepest of three 16 px entries, wherever it lies",
         {solid(16, 4, 0xFF0000, 4), solid(32, 32, 0x111111, 32), solid(16, 32, 0x00FF00, 32),
          solid(16, 8, 0x0000FF, 8)},
         16,
         0x00FF00,
         16},
        // Directories often say 0 bits; the image's own header decides.
        {"directory bit counts of 0",
         {solid(16, 8, 0xFF0000, 0), solid(16, 24, 0x00FF00, 0), solid(16, 4, 0x0000FF, 0)},
         16,
         0x00FF00,
         16},
        {"first of equals", {solid(48, 32, 0xFF0000, 32), solid(48, 32, 0x00FF00, 32)}, 48, 0xFF0000, 48},
        {"no entry of that width: the usual 32 px choice",
         {solid(16, 4, 0xFF0000, 4), solid(32, 8, 0x00FF00, 8), solid(48, 32, 0x0000FF, 32)},
         24,
         0x00FF00,
         32},
        {"size 0: the usual choice", {solid(16, 32, 0xFF0000, 32), solid(32, 4, 0x00FF00, 4)}, 0, 0x00FF00, 32},
    };
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(iconFile(c.entries), sized(c.size));
        ASSERT_TRUE(r.picture) << c.name << ": " << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->width, c.wantSize) << c.name;
        EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), 0xFF000000u | c.wantColour) << c.name;
    }
}

TEST(PictureIconSize, EntryPastTheEndOfTheFileIsNotPreferredAndFailsCleanly)
{
    std::vector<IconEntry> entries = {solid(16, 8, 0x00FF00, 8), solid(16, 32, 0xFF0000, 32)};
    Bytes file = iconFile(entries);
    // Point the 32-bit entry's offset past the end: its depth can't be read.
    file[6 + 16 + 12] = 0xFF;
    file[6 + 16 + 13] = 0xFF;
    auto r = cover::picture::decode(file, sized(16));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), 0xFF00FF00u);

    // The only entry of that size is out of bounds: an error, not a read past the end.
    entries = {solid(16, 32, 0xFF0000, 32)};
    file = iconFile(entries);
    file[6 + 12] = 0xFF;
    file[6 + 13] = 0xFF;
    r = cover::picture::decode(file, sized(16));
    EXPECT_FALSE(r.picture);
    EXPECT_EQ(r.error, cover::picture::Error::Truncated);
}

// The window's large icon is what the picture box's rule picks; the small
// one is asked for by size. Both must be the 32-bit images: the decoded
// pixels are those of that entry decoded alone, and not those of the 16-colour
// entry of the same size (the 8-bit ones hold the same colours).
TEST(PictureIconSize, ApplicationIconGivesItsTrueColour32And16PixelImages)
{
    const Bytes ico = appIcon();
    ASSERT_GE(ico.size(), 6u + 11 * 16) << "assets/icon/app.ico is missing";
    ASSERT_EQ(ico[4], 11);
    auto indexOf = [&](int size, int bits) {
        for (std::size_t i = 0; i < 11; ++i) {
            const std::uint8_t* e = ico.data() + 6 + 16 * i;
            if (e[0] == size && (e[6] | e[7] << 8) == bits)
                return i;
        }
        return std::size_t{99};
    };
    auto pixelsOfEntry = [&](int size, int bits) {
        const std::size_t index = indexOf(size, bits);
        EXPECT_LT(index, 11u) << size << " px " << bits << " bits";
        if (index >= 11)
            return std::vector<std::uint32_t>{};
        const auto alone = cover::picture::decode(singleEntry(ico, index));
        EXPECT_TRUE(alone.picture);
        return alone.picture ? alone.picture->frames[0].pixels : std::vector<std::uint32_t>{};
    };

    struct Case {
        int askFor;
        int wantSize;
    };
    for (const Case c : {Case{0, 32}, Case{32, 32}, Case{16, 16}, Case{48, 48}}) {
        SCOPED_TRACE(c.askFor);
        const auto r = cover::picture::decode(ico, sized(c.askFor));
        ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->kind, cover::picture::Kind::Icon);
        ASSERT_EQ(r.picture->width, c.wantSize);
        ASSERT_EQ(r.picture->height, c.wantSize);
        const auto& px = r.picture->frames[0].pixels;
        EXPECT_EQ(px, pixelsOfEntry(c.wantSize, 32)) << "not the 32-bit entry's pixels";
        EXPECT_NE(px, pixelsOfEntry(c.wantSize, 4)) << "the 16-colour entry looks the same: the test can't tell";
    }
    // The 128 px image exists only at 32 bits.
    const auto big = cover::picture::decode(ico, sized(128));
    ASSERT_TRUE(big.picture);
    EXPECT_EQ(big.picture->frames[0].pixels, pixelsOfEntry(128, 32));
}
