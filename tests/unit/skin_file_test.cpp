/*
 * Tests for skin files: `writePayload` turns a `SkinData` into a payload of sections, `pack` puts
 * a header and compressed stream around it, `unpack` reverses `pack`, `parsePayload` reads a
 * payload back, and `decodeSkin` does both steps on a file. Failure cases are built by changing
 * single bytes of a good file or payload, so each one breaks exactly one check.
 */
#include "skin/core/skin_file.h"
#include "skin/core/skin_payload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace skin::core;

namespace {

// A small but complete skin: every table entry and 2x2 images.
SkinData smallSkin()
{
    SkinData s;
    s.name = "test";
    for (std::size_t i = 0; i < kColourCount; ++i)
        s.colours[i] = 0xFF000000u + static_cast<std::uint32_t>(i);
    const std::int16_t metrics[kMetricCount] = {28, 1, 1, 1, 1, 26, 22, 2, 4, 0, 1, 12, 6, 16, 2, 1};
    std::copy(std::begin(metrics), std::end(metrics), s.metrics.begin());
    for (auto& img : s.images) {
        img.width = 2;
        img.height = 2;
        // Margins of 1 on every side of a 2x2 image add up to exactly each dimension, so raising
        // any one margin by one exceeds it.
        img.left = img.top = img.right = img.bottom = 1;
        // 16 bytes are 2x2 pixels at four bytes each.
        img.rgba.assign(16, 0x7F);
    }
    return s;
}

Bytes bytesOf(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

} // namespace

TEST(SkinFile, PackThenDecodeGivesTheSameSkin)
{
    const SkinData s = smallSkin();
    const Bytes payload = writePayload(s);
    const Bytes file = pack(payload);
    ASSERT_GT(file.size(), kHeaderSize);
    // Bytes 6 to 9 hold the payload size, low byte first; the cases below change byte 6 and byte 9
    // of it.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 15),
              bytesOf({'.', 'S', 'H', 'E', 0, 3, int(payload.size() & 0xFF), int(payload.size() >> 8), 0, 0, 0x5D, 0, 0,
                       0x80, 0}));
    Bytes unpacked;
    ASSERT_EQ(unpack(file, unpacked), SkinError::None);
    EXPECT_EQ(unpacked, payload);
    SkinData back;
    ASSERT_EQ(decodeSkin(file, back), SkinError::None);
    EXPECT_EQ(back.name, "test");
    EXPECT_EQ(back.colours, s.colours);
    EXPECT_EQ(back.metrics, s.metrics);
    EXPECT_EQ(back.image(Image::EditFocused).rgba, s.image(Image::EditFocused).rgba);
}

TEST(SkinFile, RefusesBadHeadersAndStreams)
{
    const Bytes good = pack(writePayload(smallSkin()));
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    Bytes trailing = good;
    trailing.push_back(0);
    // The header of a good file, which claims the real payload size, followed by 64 bytes of 0xA5
    // in place of the stream.
    Bytes garbage = cut(kHeaderSize);
    garbage.insert(garbage.end(), 64, 0xA5);

    struct Case {
        const char* what;
        Bytes file;
        SkinError want;
    };
    const Case cases[] = {
        {"empty", {}, SkinError::NoData},
        {"14 bytes", cut(14), SkinError::Truncated},
        {"magic", with(1, 's'), SkinError::BadMagic},
        {"magic zero byte", with(4, ' '), SkinError::BadMagic},
        {"version 2", with(5, 2), SkinError::BadVersion},
        {"properties", with(10, 0x5E), SkinError::BadProperties},
        {"dictionary", with(13, 0x40), SkinError::BadProperties},
        {"size above cap", with(9, 0x01), SkinError::TooLarge},
        {"header only", cut(kHeaderSize), SkinError::SizeMismatch},
        {"stream cut short", cut(good.size() - 40), SkinError::SizeMismatch},
        {"claims a byte more", with(6, static_cast<std::uint8_t>(good[6] + 1)), SkinError::SizeMismatch},
        // The stream goes on where the claimed size ends: not an end marker.
        {"claims a byte less", with(6, static_cast<std::uint8_t>(good[6] - 1)), SkinError::CorruptStream},
        {"trailing byte", trailing, SkinError::TrailingData},
        {"garbage stream", garbage, SkinError::CorruptStream},
    };
    for (const Case& c : cases) {
        // `out` starts non-empty, so the check below shows that `unpack` empties it on every
        // failure.
        Bytes out{1, 2, 3};
        const SkinError got = unpack(c.file, out);
        EXPECT_EQ(got, c.want) << c.what << ": have " << errorName(got) << ", want " << errorName(c.want);
        EXPECT_TRUE(out.empty()) << c.what;
    }
    Bytes out;
    EXPECT_EQ(unpack(ByteView(), out), SkinError::NoData);
}

TEST(SkinPayload, RefusesMalformedTablesAndImages)
{
    const SkinData good = smallSkin();
    const Bytes payload = writePayload(good);
    // Offsets in the payload written above: 8-byte preamble, then NAME (8 + 4),
    // COLR (8 + 2 + 15 * 6), METR (8 + 2 + 16 * 4), then the images.
    const std::size_t colours = 8 + 12;
    const std::size_t metrics = colours + 8 + 2 + kColourCount * 6;
    const std::size_t firstImage = metrics + 8 + 2 + kMetricCount * 4;
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = payload;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        Bytes payload;
        SkinError want;
    };
    const Case cases[] = {
        {"magic", with(0, 'X'), SkinError::BadPayload},
        {"version", with(4, 2), SkinError::BadPayload},
        {"more sections than there are", with(6, 0x7F), SkinError::BadPayload},
        {"truncated", Bytes(payload.begin(), payload.end() - 1), SkinError::BadPayload},
        {"duplicate colour id", with(colours + 8 + 2 + 6, 0), SkinError::BadPayload},
        {"colour count off", with(colours + 8, 13), SkinError::BadPayload},
        {"caption too tall", with(metrics + 8 + 2 + 2, 40), SkinError::BadMetrics},
        {"side borders too wide", with(metrics + 8 + 2 + 4 + 2, 3), SkinError::BadMetrics},
        {"image width zero", with(firstImage + 8 + 2, 0), SkinError::BadPayload},
        {"nine-patch margins wider than image", with(firstImage + 8 + 6, 2), SkinError::BadPayload},
        {"image id repeated", with(firstImage + 35 + 8, 0), SkinError::BadPayload},
    };
    for (const Case& c : cases) {
        SkinData out;
        // A marker name, so the check below shows a failed parse leaves `out` as it was.
        out.name = "untouched";
        const SkinError got = parsePayload(c.payload, out);
        EXPECT_EQ(got, c.want) << c.what << ": have " << errorName(got);
        EXPECT_EQ(out.name, "untouched") << c.what;
    }

    // A missing image: drop the last section and fix the count.
    Bytes missing(payload.begin(), payload.end() - (8 + 11 + 16));
    missing[6] = static_cast<std::uint8_t>(missing[6] - 1);
    SkinData out;
    EXPECT_EQ(parsePayload(missing, out), SkinError::BadPayload);
}

TEST(SkinPayload, SkipsUnknownSectionsAndIds)
{
    Bytes payload = writePayload(smallSkin());
    // Adds a section with tag "XTRA", a four-byte length of 3 (low byte first) and three body
    // bytes, and raises the section count by one.
    payload[6] = static_cast<std::uint8_t>(payload[6] + 1);
    const Bytes extra = bytesOf({'X', 'T', 'R', 'A', 3, 0, 0, 0, 1, 2, 3});
    payload.insert(payload.end(), extra.begin(), extra.end());
    SkinData out;
    EXPECT_EQ(parsePayload(payload, out), SkinError::None);
}
