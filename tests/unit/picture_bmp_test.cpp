/*
 * Tests cover::picture::decode on BMP files built in memory with the Dib, packRows and bmpFile
 * helpers. Every accepted depth and header size, in either row order, must give the same top-down
 * ARGB pixels. Faulty files must be refused with a specific Error. Further tests pin palette
 * bounds, the ignored fourth byte of 32-bit pixels and the tolerated oddities. The limits in
 * Options are checked, and fit-to-size decoding must equal scaling the full frame.
 */
#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <climits>

using cover::picture::Error;
using namespace picture_test;

namespace {

// Expected pixels are ARGB with alpha 0xFF, the form the decoded frames are compared in.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                        kBlack = 0xFF000000;

// A 3x2 picture: top row red green blue, bottom row white black red.
std::uint32_t want3x2(int x, int y)
{
    static const std::uint32_t px[2][3] = {{kRed, kGreen, kBlue}, {kWhite, kBlack, kRed}};
    return px[y][x];
}

// Palette entries are RGB without alpha, so indexOf ORs in 0xFF000000 before comparing.
const std::vector<std::uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};

std::uint32_t indexOf(std::uint32_t argb)
{
    for (std::uint32_t i = 0; i < kPalette.size(); ++i)
        if ((kPalette[i] | 0xFF000000u) == argb)
            return i;
    // A colour missing from the palette falls back to index 0.
    return 0;
}

} // namespace

TEST(PictureBmp, DecodesEveryDepthAndHeaderTheRightWayUp)
{
    struct Case {
        const char* name;
        int bitCount;
        std::uint32_t headerSize;
        bool topDown;
    };
    const Case cases[] = {
        {"1 bit", 1, 40, false}, // only indices 0 and 1 below
        {"4 bit", 4, 40, false},
        {"8 bit", 8, 40, false},
        {"24 bit", 24, 40, false},
        {"32 bit", 32, 40, false},
        {"8 bit top-down", 8, 40, true},
        {"24 bit top-down", 24, 40, true},
        {"8 bit, 124-byte header", 8, 124, false},
        {"8 bit, 108-byte header", 8, 108, false},
        {"4 bit, 12-byte OS/2 header", 4, 12, false},
        {"24 bit, 12-byte OS/2 header", 24, 12, false},
    };
    for (const auto& c : cases) {
        // Indexed depths store palette indices, and the others store the RGB with alpha stripped.
        const bool indexed = c.bitCount <= 8;
        // One bit has two colours: map the picture onto red and green.
        const auto value = [&](int x, int y) -> std::uint32_t {
            // A 1-bit picture can only index red (0) and green (1), so a red/green checkerboard
            // replaces the 3x2 picture.
            const std::uint32_t argb = c.bitCount == 1 ? ((x + y) % 2 ? kGreen : kRed) : want3x2(x, y);
            return indexed ? indexOf(argb) : (argb & 0xFFFFFF);
        };
        Dib d;
        d.width = 3;
        // A negative height marks top-down rows, and packRows is given the same flag so the byte
        // order matches.
        d.height = c.topDown ? -2 : 2;
        d.bitCount = c.bitCount;
        d.headerSize = c.headerSize;
        if (indexed) {
            d.palette = kPalette;
            // Padding with zero entries to 2^bits, for example 256 for 8 bits, lets colours-used
            // stay 0 and still mean a full palette.
            d.palette.resize(std::size_t{1} << c.bitCount); // the whole palette: colours-used 0
        }
        d.pixels = packRows(3, 2, c.bitCount, c.topDown, value);
        const auto r = cover::picture::decode(bmpFile(d));
        ASSERT_TRUE(r.picture) << c.name << ": have error " << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->kind, cover::picture::Kind::Bmp);
        ASSERT_EQ(r.picture->width, 3) << c.name;
        ASSERT_EQ(r.picture->height, 2) << c.name;
        const auto& f = r.picture->frames.at(0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The expected pixel ignores header size and row order, because pixel() counts y
                // from the top.
                const std::uint32_t want = c.bitCount == 1 ? ((x + y) % 2 ? kGreen : kRed) : want3x2(x, y);
                EXPECT_EQ(pixel(f, x, y), want) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(PictureBmp, RefusesWithANamedError)
{
    // base is a valid 3x2 24-bit Dib, so each case below changes exactly one thing.
    const auto base = [] {
        Dib d;
        d.width = 3;
        d.height = 2;
        d.bitCount = 24;
        d.pixels = packRows(3, 2, 24, false, [](int, int) { return 0x123456u; });
        return d;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        Error want;
    };
    std::vector<Case> cases;
    {
        Dib d = base();
        d.compression = 1; // run-length coded
        cases.push_back({"RLE8", bmpFile(d), Error::Unsupported});
    }
    // Depths 0, 2 and 16 are all expected to be Unsupported.
    for (const int bits : {0, 2, 16}) {
        Dib d = base();
        d.bitCount = bits;
        cases.push_back({"depth", bmpFile(d), Error::Unsupported});
    }
    {
        Dib d = base();
        d.width = 0;
        cases.push_back({"zero width", bmpFile(d), Error::BadHeader});
    }
    {
        Dib d = base();
        d.headerSize = 8;
        cases.push_back({"8-byte header", bmpFile(d), Error::BadHeader});
    }
    {
        Dib d = base();
        d.bitCount = 8;
        // With colours-used 0, 8 bits implies 256 palette entries. Only five are written, so the
        // pixel offset falls where the palette should still be.
        d.palette = kPalette; // colours-used 0: 256 entries expected, 5 present
        d.pixels = packRows(3, 2, 8, false, [](int, int) { return 1u; });
        cases.push_back({"offset inside the palette", bmpFile(d), Error::BadHeader});
    }
    {
        Dib d = base();
        // The second argument to bmpFile sets the pixel-data offset. 30 lies inside the 14 + 40
        // header bytes, while 100000 lies past the end of the file.
        cases.push_back({"offset inside the header", bmpFile(d, 30), Error::BadHeader});
        cases.push_back({"offset past the end", bmpFile(d, 100000), Error::Truncated});
    }
    {
        Dib d = base();
        // A 3-pixel 24-bit row is 9 bytes padded to 12. Cutting 4 bytes removes one real pixel
        // byte, whereas the tolerated case below cuts only the 3 bytes of padding.
        d.pixels.resize(d.pixels.size() - 4); // the last row loses pixels, not just padding
        cases.push_back({"short pixel data", bmpFile(d), Error::Truncated});
    }
    {
        Bytes b = bmpFile(base());
        // 30 bytes ends inside the 54 bytes of file and info header.
        b.resize(30);
        cases.push_back({"ends inside the header", b, Error::Truncated});
    }
    {
        Dib d = base();
        d.width = 70000;
        cases.push_back({"wider than the limit", bmpFile(d), Error::TooLarge});
        d.width = 10000;
        d.height = 10000;
        cases.push_back({"more pixels than the limit", bmpFile(d), Error::TooLarge});
        d.width = 3;
        // INT_MIN cannot be negated as an int, so both dimensions set to it must be refused as
        // TooLarge.
        d.height = INT_MIN;
        cases.push_back({"height INT_MIN", bmpFile(d), Error::TooLarge});
        d.width = INT_MIN;
        d.height = 2;
        cases.push_back({"width INT_MIN", bmpFile(d), Error::TooLarge});
    }
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(c.bytes);
        EXPECT_FALSE(r.picture) << c.name;
        // Both error names are printed so a mismatch shows what came back.
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }
}

TEST(PictureBmp, PaletteIsBoundedAndIndicesBeyondItAreBlack)
{
    // Colours-used 2 for an 8-bit picture: indices 2 and 255 lie past it.
    Dib d;
    d.width = 4;
    d.height = 1;
    d.bitCount = 8;
    d.coloursUsed = 2;
    d.palette = {0xFF0000, 0x00FF00};
    // Indices 0 and 1 fall inside the two-entry palette, while 2 and 255 fall beyond it.
    d.pixels = packRows(4, 1, 8, false, [](int x, int) { return std::vector<std::uint32_t>{0, 1, 2, 255}[x]; });
    auto r = cover::picture::decode(bmpFile(d));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(pixels(r.picture->frames[0]), (std::vector<std::uint32_t>{kRed, kGreen, kBlack, kBlack}));

    // Colours-used beyond what 1 bit can index: two entries are read, so the
    // rows may start right after them.
    d = Dib{};
    d.width = 2;
    d.height = 1;
    d.bitCount = 1;
    d.coloursUsed = 300;
    d.palette = {0x0000FF, 0xFFFFFF};
    // Index 0 is blue and index 1 is white, so the row reads blue then white.
    d.pixels = packRows(2, 1, 1, false, [](int x, int) { return static_cast<std::uint32_t>(x); });
    r = cover::picture::decode(bmpFile(d));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(pixels(r.picture->frames[0]), (std::vector<std::uint32_t>{kBlue, kWhite}));
}

TEST(PictureBmp, FourthByteOfA32BitPixelIsIgnored)
{
    Dib d;
    d.width = 2;
    d.height = 1;
    d.bitCount = 32;
    // 0x800000FF decodes as opaque blue and 0x00FF0000 as opaque red, so the fourth byte never
    // sets alpha.
    d.pixels = packRows(2, 1, 32, false, [](int x, int) { return x ? 0x00FF0000u : 0x800000FFu; });
    const auto r = cover::picture::decode(bmpFile(d));
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(pixels(r.picture->frames[0]), (std::vector<std::uint32_t>{kBlue, kRed}));
}

TEST(PictureBmp, ToleratesOddButHarmlessFiles)
{
    // Negative width taken as its size; the last row's padding missing; the
    // pixel offset leaving a gap after the palette.
    Dib d;
    // The negative width is expected to decode as a width of 3.
    d.width = -3;
    d.height = 2;
    d.bitCount = 24;
    d.pixels = packRows(3, 2, 24, false, [](int x, int y) { return want3x2(x, y) & 0xFFFFFF; });
    d.pixels.resize(d.pixels.size() - 3); // 9 bytes of a 12-byte row remain
    auto r = cover::picture::decode(bmpFile(d));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->width, 3);
    EXPECT_EQ(pixel(r.picture->frames[0], 2, 0), kBlue);

    Dib g;
    g.width = 1;
    g.height = 1;
    g.bitCount = 24;
    // The 1-pixel row is three BGR bytes plus one padding byte, so a leading 0xFF is blue.
    g.pixels = {0, 0, 0, 0, 0xFF, 0, 0, 0}; // 4 bytes of gap, then the row
    // An offset of 58 leaves 4 bytes between the 54 header bytes and the row.
    r = cover::picture::decode(bmpFile(g, 14 + 40 + 4));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(pixel(r.picture->frames[0], 0, 0), kBlue);
}

TEST(PictureBmp, LimitsAreOptions)
{
    Dib d;
    d.width = 11;
    d.height = 10;
    d.bitCount = 8;
    d.palette.assign(256, 0);
    d.pixels = packRows(11, 10, 8, false, [](int, int) { return 0u; });
    cover::picture::Options o;
    // 11 x 10 is 110 pixels, so a limit of 110 passes and 109 fails: the limit includes its own
    // value.
    o.limits.maxPixels = 110;
    EXPECT_TRUE(cover::picture::decode(bmpFile(d), o).picture);
    o.limits.maxPixels = 109;
    EXPECT_EQ(cover::picture::decode(bmpFile(d), o).error, Error::TooLarge);
    o.limits.maxPixels = 1000;
    // maxSide 10 refuses a width of 11 even though the pixel count is within the limit.
    o.limits.maxSide = 10;
    EXPECT_EQ(cover::picture::decode(bmpFile(d), o).error, Error::TooLarge);
}

TEST(PictureBmp, ShownAtAnotherSizeItIsScaledRowByRowAsTheWholeWouldBe)
{
    // Fitting streams the rows through the area scaler instead of making the
    // full-size frame: the result must be that of scaling the full frame.
    struct Case {
        int bitCount;
        bool topDown;
        int fitWidth, fitHeight;
    };
    // The cases include a fit larger than the source (40x30 from 37x23) and a fit whose width
    // equals the source width.
    const Case cases[] = {{1, false, 7, 5},   {4, true, 7, 5},   {8, false, 7, 5}, {24, false, 7, 5},
                          {24, true, 40, 30}, {32, false, 7, 5}, {8, false, 37, 3}};
    constexpr int kW = 37, kH = 23;
    for (const auto& c : cases) {
        // For 24 and 32 bits, 0x1000000 keeps the reduced value within 24 bits. Only 32 bits uses
        // the raw value, with its varying fourth byte.
        const std::uint32_t colours = c.bitCount <= 8 ? (1u << c.bitCount) : 0x1000000u;
        Dib d;
        d.width = kW;
        d.height = c.topDown ? -kH : kH;
        d.bitCount = c.bitCount;
        if (c.bitCount <= 8)
            for (std::uint32_t i = 0; i < colours; ++i)
                d.palette.push_back((i * 0x3B7A1Fu) & 0xFFFFFF);
        // The fourth byte of a 32-bit pixel varies too: it must not count.
        d.pixels = packRows(kW, kH, c.bitCount, c.topDown, [&](int x, int y) {
            // Each pixel's value is mixed from x and y, so neighbouring pixels differ and any row
            // mix-up changes the result.
            const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729) * 2654435761u;
            return c.bitCount == 32 ? v : v % colours;
        });
        const Bytes file = bmpFile(d);
        cover::picture::Options fit;
        fit.fitWidth = c.fitWidth;
        fit.fitHeight = c.fitHeight;
        const auto fitted = cover::picture::decode(file, fit);
        const auto whole = cover::picture::decode(file);
        ASSERT_TRUE(fitted.picture && whole.picture) << c.bitCount;
        // The picture keeps the source size, while only its frame takes the fitted size.
        EXPECT_EQ(fitted.picture->width, kW);
        EXPECT_EQ(fitted.picture->height, kH);
        const cover::picture::Frame want =
            cover::picture::scaleArea(whole.picture->frames.at(0), c.fitWidth, c.fitHeight);
        const cover::picture::Frame& have = fitted.picture->frames.at(0);
        EXPECT_EQ(have.width, c.fitWidth);
        EXPECT_EQ(have.height, c.fitHeight);
        // The pixels must match exactly, not just approximately, the area scale of the whole
        // frame.
        EXPECT_EQ(have.pixels, want.pixels) << c.bitCount << " bits" << (c.topDown ? ", top-down" : "");
    }
}
