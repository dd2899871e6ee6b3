/*
 * Checks the little-endian byte reader and writer. A read that would overrun fails and leaves the
 * position unchanged. A counted text is a 32-bit count followed by that many bytes. The writer
 * lays out integers low byte first.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

using namespace base;

TEST(ByteReader, RefusesToReadPastTheEndAndKeepsItsPlace)
{
    const Bytes data{1, 2, 3, 4, 5, 6};
    ByteReader r(data);
    std::uint32_t v = 0;
    ASSERT_TRUE(r.u32(v));
    // The first four bytes 1, 2, 3, 4 are read low byte first, giving 0x04030201.
    EXPECT_EQ(v, 0x04030201u);
    // Only two bytes remain, so this read fails, and the position stays at 4 for the u16 that
    // follows.
    EXPECT_FALSE(r.u32(v));
    EXPECT_EQ(r.position(), 4u);
    std::uint16_t h = 0;
    ASSERT_TRUE(r.u16(h));
    EXPECT_EQ(h, 0x0605);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, CountedFieldsTreatZeroOrNegativeAsEmptyAndRefuseOverruns)
{
    struct Case {
        Bytes data;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {{3, 0, 0, 0, 'a', 'b', 'c'}, true, "abc"},
        {{0, 0, 0, 0}, true, ""},
        {{0xFF, 0xFF, 0xFF, 0xFF}, true, ""}, // -1
        {{4, 0, 0, 0, 'a', 'b', 'c'}, false, ""}, // runs past the end
        {{3, 0, 0}, false, ""}, // ends inside the count
        {{3, 0, 0, 0, 'a', 0, 'c'}, true, "a"}, // a zero byte ends a text
    };
    for (const auto& c : cases) {
        ByteReader r(c.data);
        std::string t;
        EXPECT_EQ(readCountedText(r, t), c.ok);
        // After a refused read the output text is not checked.
        if (c.ok) {
            EXPECT_EQ(t, c.text);
        }
    }
}

TEST(ByteWriter, WritesLittleEndianAndCountedFields)
{
    ByteWriter w;
    w.u32(0x11223344);
    w.u16(0xAABB);
    w.counted(std::string_view("hi"));
    w.cstring("x");
    // The counted field has a 4-byte count and no terminator, while cstring appends a zero byte.
    const Bytes want{0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA, 2, 0, 0, 0, 'h', 'i', 'x', 0};
    EXPECT_EQ(w.data(), want);
}
