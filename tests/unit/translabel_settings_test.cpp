#include "cover/core/translabel_settings.h"

#include <gtest/gtest.h>

using namespace base;
using namespace cover::core;

namespace {

// The record of a label with every field away from its default:
// effect 2, colour 0x00332211, centre, bottom, word wrap on, a 60-byte font,
// caption "ab".
Bytes sampleRecord()
{
    ByteWriter w;
    w.u32(1);
    w.i32(2);
    w.u32(0x00332211);
    w.i32(1); // horizontal alignment
    w.i32(2); // vertical alignment, stored before word wrap
    w.i32(1); // word wrap
    w.counted(Bytes(60, 7));
    w.counted(std::string("ab"));
    return w.take();
}

} // namespace

TEST(TransLabelSettings, ReadsEveryFieldInStoredOrderAndWritesTheSameBytes)
{
    const Bytes rec = sampleRecord();
    TransLabelSettings s;
    ASSERT_EQ(TransLabelSettings::read(rec, s), RecordError::None);
    EXPECT_EQ(s.textEffect, 2);
    EXPECT_EQ(s.textColour, 0x00332211u);
    EXPECT_EQ(s.hAlign, 1);
    EXPECT_EQ(s.vAlign, 2);
    EXPECT_EQ(s.wordWrap, 1);
    EXPECT_EQ(s.font, Bytes(60, 7));
    EXPECT_EQ(s.caption, "ab");
    EXPECT_EQ(rec.size(), 32u + 60u + 2u);
    EXPECT_EQ(s.write(), rec);
}

TEST(TransLabelSettings, NoRecordGivesTheDefaults)
{
    TransLabelSettings s;
    s.caption = "x";
    ASSERT_EQ(TransLabelSettings::read({}, s), RecordError::None);
    EXPECT_EQ(s, TransLabelSettings{});
    EXPECT_EQ(s.caption, kDefaultLabelCaption);
    EXPECT_EQ(s.vAlign, 1);
    EXPECT_TRUE(s.font.empty());
}

TEST(TransLabelSettings, RefusesNewerVersionsAndRecordsEndingInAFixedField)
{
    const Bytes rec = sampleRecord();
    Bytes newer = rec;
    newer[0] = 2;
    Bytes huge = rec;
    huge[3] = 0x80; // 0x80000001 as unsigned, not a negative version
    TransLabelSettings s;
    EXPECT_EQ(TransLabelSettings::read(newer, s), RecordError::VersionTooHigh);
    EXPECT_EQ(TransLabelSettings::read(huge, s), RecordError::VersionTooHigh);
    // Every cut inside the fixed fields and the two lengths is refused.
    for (std::size_t n : {1u, 3u, 4u, 8u, 20u, 27u, 28u + 60u + 3u}) {
        Bytes cut(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(TransLabelSettings::read(cut, s), RecordError::Truncated) << n << " bytes";
    }
    // A font or caption that runs past the end is refused too.
    Bytes shortCaption = rec;
    shortCaption.pop_back();
    EXPECT_EQ(TransLabelSettings::read(shortCaption, s), RecordError::Truncated);
}

TEST(TransLabelSettings, ReadsStoredValuesUnclampedAndOddLengthsAsEmpty)
{
    ByteWriter w;
    w.u32(0);
    w.i32(9); // effect out of range: stored as read
    w.u32(0);
    w.i32(-4);
    w.i32(17);
    w.i32(5);
    w.i32(-1); // font length below zero: no font
    w.u32(5);
    w.bytes(std::string_view("ab\0cd", 5)); // a zero byte ends the caption
    TransLabelSettings s;
    ASSERT_EQ(TransLabelSettings::read(w.data(), s), RecordError::None);
    EXPECT_EQ(s.textEffect, 9);
    EXPECT_EQ(s.hAlign, -4);
    EXPECT_EQ(s.vAlign, 17);
    EXPECT_EQ(s.wordWrap, 5);
    EXPECT_TRUE(s.font.empty());
    EXPECT_EQ(s.caption, "ab");
}

TEST(TransLabelSettings, SetClampsChoicesAndStoresTheRestUnchanged)
{
    struct Case {
        int index;
        Value set;
        Value want;
    };
    const Case cases[] = {
        {9, std::int32_t{5}, std::int32_t{3}},
        {9, std::int32_t{-1}, std::int32_t{0}},
        {9, std::int32_t{2}, std::int32_t{2}},
        {12, std::int32_t{-1}, std::int32_t{0}},
        {12, std::int32_t{3}, std::int32_t{2}},
        {14, std::int32_t{1000}, std::int32_t{2}},
        {14, std::int32_t{-7}, std::int32_t{0}},
        {13, std::int32_t{7}, std::int32_t{7}}, // any value other than 1 is "off", kept as given
        {11, Colour{0x00FFFFFFu}, Colour{0x00FFFFFFu}},
        {10, Bytes{1, 2, 3}, Bytes{1, 2, 3}}, // not a font record, kept all the same
        {8, std::string("a\r\nb"), std::string("a\r\nb")},
        {8, std::string("ab\0cd", 5), std::string("ab")},
        {8, Value{}, std::string()}, // no text at all is the empty text
    };
    for (const auto& c : cases) {
        TransLabelSettings s;
        s.set(c.index, c.set);
        EXPECT_EQ(s.get(c.index), c.want) << "index " << c.index;
    }
    TransLabelSettings s;
    s.set(15, std::int32_t{1});
    s.set(7, std::int32_t{1});
    EXPECT_EQ(s, TransLabelSettings{});
    EXPECT_EQ(s.get(15), Value{});
}
