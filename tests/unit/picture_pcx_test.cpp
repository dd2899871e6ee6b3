#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

using cover::picture::Error;
using namespace picture_test;

TEST(PicturePcx, RunLengthRowsWithTheEndPalette)
{
    // 4x2, 4 bytes a row: C3 01 = three of index 1, then 02 as itself; the
    // second row is one run carried over from nothing: C4 00.
    Pcx p;
    p.coded = {0xC3, 0x01, 0x02, 0xC4, 0x00};
    p.palette = {0x000000, 0xFF0000, 0x00FF00};
    const auto r = cover::picture::decode(pcxFile(p));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, cover::picture::Kind::Pcx256);
    EXPECT_EQ(r.picture->width, 4);
    EXPECT_EQ(r.picture->height, 2);
    EXPECT_EQ(pixels(r.picture->frames[0]),
              (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF000000, 0xFF000000,
                                          0xFF000000, 0xFF000000}));
}

TEST(PicturePcx, OnlyBytesAboveC0StartARun)
{
    // C0 is a byte of row data like any below it; C1 is a run of one. Runs
    // carry on into the next row, and rows are bytes-per-line long with the
    // bytes past the width unused.
    Pcx p;
    p.width = 3;
    p.height = 2;
    p.bytesPerLine = 4;
    p.coded = {0xC0, 0xC1, 0xC5, 0xC3, 0x01, 0xC2, 0x07, 0x00};
    p.palette.assign(256, 0);
    p.palette[0xC0] = 0x0000FF;
    p.palette[0xC5] = 0x00FF00;
    p.palette[0x01] = 0xFF0000;
    p.palette[0x07] = 0xFFFFFF;
    const auto r = cover::picture::decode(pcxFile(p));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    // Row data: C0 C5 01 | 01 07 07 (the fourth byte of each row is unused).
    EXPECT_EQ(pixels(r.picture->frames[0]),
              (std::vector<std::uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(PicturePcx, MonochromeIsOneBitBlackAndWhite)
{
    Pcx p;
    p.version = 3;
    p.bitCount = 1;
    p.width = 10;
    p.height = 1;
    p.bytesPerLine = 2;
    p.coded = {0xA5, 0x80};
    p.paletteBlock = false;
    const auto r = cover::picture::decode(pcxFile(p));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, cover::picture::Kind::PcxMono);
    std::vector<std::uint32_t> want;
    for (const int bit : {1, 0, 1, 0, 0, 1, 0, 1, 1, 0})
        want.push_back(bit ? 0xFFFFFFFFu : 0xFF000000u);
    EXPECT_EQ(pixels(r.picture->frames[0]), want);
}

TEST(PicturePcx, RefusesWithANamedError)
{
    struct Case {
        const char* name;
        Pcx pcx;
        Error want;
    };
    std::vector<Case> cases;
    Pcx good;
    good.coded = {0xC4, 0x01, 0xC4, 0x02};
    {
        Pcx p = good;
        p.planes = 3;
        cases.push_back({"three planes", p, Error::Unsupported});
    }
    {
        Pcx p = good;
        p.paletteBlock = false;
        p.coded.resize(800, 0); // long enough, but no 0C where the palette should start
        cases.push_back({"no palette marker", p, Error::Corrupt});
    }
    {
        Pcx p = good;
        p.bytesPerLine = 3; // fewer than the width needs
        cases.push_back({"short rows", p, Error::BadHeader});
    }
    {
        Pcx p = good;
        p.coded = {0xC4, 0x01, 0x02};
        cases.push_back({"coded rows end early", p, Error::Truncated});
    }
    {
        Pcx p = good;
        p.width = 20000;
        p.height = 20000;
        p.bytesPerLine = 20000;
        cases.push_back({"too big for its data", p, Error::TooLarge});
    }
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(pcxFile(c.pcx));
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }

    // x max below x min.
    Bytes b = pcxFile(good);
    b[4] = 9;
    EXPECT_EQ(cover::picture::decode(b).error, Error::BadHeader);
}

TEST(PicturePcx, ShownAtAnotherSizeItIsScaledRowByRowAsTheWholeWouldBe)
{
    // Rows unpacked one at a time, with runs that go on into the next row,
    // and fed to the area scaler: the same as scaling the whole picture.
    Pcx p;
    p.width = 13;
    p.height = 9;
    p.bytesPerLine = 14;
    for (int i = 0; i < 14 * 9;) {
        const int run = 1 + i % 11;
        p.coded.push_back(static_cast<std::uint8_t>(0xC0 + run));
        p.coded.push_back(static_cast<std::uint8_t>(i * 37));
        i += run;
    }
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(static_cast<std::uint32_t>(i) * 0x010307u & 0xFFFFFF);
    Pcx mono = p;
    mono.version = 3;
    mono.bitCount = 1;
    mono.bytesPerLine = 2;
    mono.coded = {0xC9, 0xA5, 0xC9, 0x3C}; // 18 bytes of rows: a run across rows
    mono.paletteBlock = false;
    for (const Pcx& pcx : {p, mono}) {
        const Bytes file = pcxFile(pcx);
        cover::picture::Options fit;
        fit.fitWidth = 5;
        fit.fitHeight = 4;
        const auto fitted = cover::picture::decode(file, fit);
        const auto whole = cover::picture::decode(file);
        ASSERT_TRUE(fitted.picture && whole.picture) << cover::picture::toString(fitted.error);
        EXPECT_EQ(fitted.picture->width, 13);
        EXPECT_EQ(fitted.picture->height, 9);
        EXPECT_EQ(fitted.picture->frames.at(0).pixels,
                  cover::picture::scaleArea(whole.picture->frames.at(0), 5, 4).pixels)
            << pcx.bitCount << " bits";
    }

    // Coded rows that end early fail the same way when fitted.
    Pcx cut = p;
    cut.coded.resize(cut.coded.size() - 2);
    cover::picture::Options fit;
    fit.fitWidth = 5;
    fit.fitHeight = 4;
    EXPECT_EQ(cover::picture::decode(pcxFile(cut), fit).error, Error::Truncated);
}
