/*
 * Checks that recognise picks a kind from a file's first bytes alone, trying the kinds in a fixed
 * order, and that decode reports Unrecognised when no kind matches. The table sets each signature
 * beside near misses: a wrong version or marker byte, one byte too few, an icon directory with no
 * entries. These pin down exactly where each rule starts and stops. Corpus files whose names or
 * folders point to another kind show that only the content counts.
 */
#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

using cover::picture::Kind;
using picture_test::Bytes;

TEST(PictureRecognise, FirstBytesDecideInTableOrder)
{
    struct Case {
        const char* name;
        Bytes bytes;
        Kind want;
    };
    // The icon and cursor entry count is the little-endian word at bytes 4 and 5, so {1, 0} is one
    // entry and {0, 1} is 256; a count of zero is refused. The PCX bytes are the 0x0A marker, the
    // version, the encoding (which must be 1) and the bits per pixel. Eight bits is accepted at
    // versions 0 and 5 but not 6, and one bit only at version 3.
    const Case cases[] = {
        {"BM", {'B', 'M', 0, 0, 0, 0}, Kind::Bmp},
        {"JPEG SOI", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, Kind::Jpeg},
        {"icon, 1 entry", {0, 0, 1, 0, 1, 0}, Kind::Icon},
        {"icon, 256 entries", {0, 0, 1, 0, 0, 1}, Kind::Icon},
        {"icon, no entries", {0, 0, 1, 0, 0, 0}, Kind::None},
        {"cursor", {0, 0, 2, 0, 3, 0}, Kind::Cursor},
        {"cursor, no entries", {0, 0, 2, 0, 0, 0}, Kind::None},
        {"directory type 3", {0, 0, 3, 0, 1, 0}, Kind::None},
        {"GIF87a", {'G', 'I', 'F', '8', '7', 'a'}, Kind::Gif},
        {"GIF89a", {'G', 'I', 'F', '8', '9', 'a'}, Kind::Gif},
        {"GIF88a", {'G', 'I', 'F', '8', '8', 'a'}, Kind::None},
        {"GIF89b", {'G', 'I', 'F', '8', '9', 'b'}, Kind::None},
        {"PCX v5 8 bit", {0x0A, 5, 1, 8, 0, 0}, Kind::Pcx256},
        {"PCX v0 8 bit", {0x0A, 0, 1, 8, 0, 0}, Kind::Pcx256},
        {"PCX v6 8 bit", {0x0A, 6, 1, 8, 0, 0}, Kind::None},
        {"PCX v3 mono", {0x0A, 3, 1, 1, 0, 0}, Kind::PcxMono},
        {"PCX v5 mono", {0x0A, 5, 1, 1, 0, 0}, Kind::None}, // mono is version 3 only
        {"PCX v3 4 bit", {0x0A, 3, 1, 4, 0, 0}, Kind::None},
        {"PCX uncoded", {0x0A, 5, 0, 8, 0, 0}, Kind::None},
        {"five bytes of BMP", {'B', 'M', 0, 0, 0}, Kind::None},
        {"empty", {}, Kind::None},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Kind::Png},
        {"PNG, line ending mangled", {0x89, 'P', 'N', 'G', 0x0A, 0x0A, 0x1A, 0x0A}, Kind::None},
        {"PNG signature cut", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, Kind::None},
        {"WebP", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'E', 'B', 'P'}, Kind::Webp},
        {"RIFF WAVE", {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E'}, Kind::None},
        {"RIFF cut", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, Kind::None},
        // The older kinds come first: a BMP header followed by anything.
        {"BM then PNG", {'B', 'M', 0x89, 'P', 'N', 'G', 0x0D, 0x0A}, Kind::Bmp},
    };
    // Both kinds are printed by name on a failure, so a wrong guess shows which rule took the
    // bytes.
    for (const auto& c : cases)
        EXPECT_EQ(cover::picture::recognise(c.bytes), c.want)
            << c.name << ": have " << cover::picture::toString(cover::picture::recognise(c.bytes)) << ", want "
            << cover::picture::toString(c.want);
}

TEST(PictureRecognise, TheNameOfAFilePlaysNoPart)
{
    // An icon filed under bmp/ by its source, a JPEG and a PNG as they are, and
    // a JPEG named .webp.
    EXPECT_EQ(cover::picture::recognise(picture_test::corpusFile("bmp/serenity/oss-fuzz-testcase-62541.bmp")),
              Kind::Icon);
    // These files are named for the kind they hold, so they check that a correct name does no
    // harm.
    EXPECT_EQ(cover::picture::recognise(picture_test::corpusFile("jpeg/wuffs/peacock.default.jpeg")), Kind::Jpeg);
    EXPECT_EQ(cover::picture::recognise(picture_test::corpusFile("other/pillow/hopper.png")), Kind::Png);
    EXPECT_EQ(cover::picture::recognise(picture_test::corpusFile("webp/webp-pixbuf-loader/test_jpeg_as_webp.webp")),
              Kind::Jpeg);
}

TEST(PictureRecognise, UnrecognisedBytesAreANamedError)
{
    // Five bytes of BMP are one short of what the BMP rule needs. RIFF with AVI fails the WebP
    // form check, and empty input has nothing to match. Each of these must end as Unrecognised,
    // not as another error.
    for (const Bytes& b :
         {Bytes{'B', 'M', 0, 0, 0}, Bytes{'R', 'I', 'F', 'F', 9, 0, 0, 0, 'A', 'V', 'I', ' '}, Bytes{}}) {
        const auto r = cover::picture::decode(b);
        EXPECT_FALSE(r.picture);
        EXPECT_EQ(r.error, cover::picture::Error::Unrecognised);
    }
}
