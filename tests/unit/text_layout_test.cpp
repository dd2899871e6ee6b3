/*
 * Each caption is laid out by layoutText with a made-up font of round widths, and the result is
 * printed as a short string and compared with the one expected. describe() turns every line into
 * its top, its first character's x, its width and its characters, so one string shows the
 * placement, the breaks and the mnemonics at once. fromUtf8 and toUtf8 only carry the UTF-8
 * literals of the tables to code points and back. The last two tests check the exact x of each
 * character and the baseline of a right-aligned line, and which pairs of characters
 * mayBreakBetween allows a break between.
 */
#include "cover/core/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace cover::core;

namespace {

// A made-up font with round numbers: narrow characters 5 wide, East Asian
// ones 10, spaces and tabs 3; lines 10 high with the baseline 8 down.
class FakeFont : public GlyphSource {
public:
    // Everything from U+2E80 up is 10 wide, which includes the full-width comma and brackets used
    // in the CJK cases, while ASCII punctuation such as ',' and '&' stays 5.
    double advance(char32_t c) const override
    {
        if (c == U' ' || c == U'\t')
            return 3;
        return c < 0x2E80 ? 5 : 10;
    }
    // With the line top at 10 in a 30-high box, this puts the baseline at 10 + 8 = 18, as checked
    // below.
    LineMetrics lineMetrics() const override { return {8, 2}; }
};

// The length of each sequence is read from its lead byte alone, so this expects well-formed text
// such as the literals in this file.
std::u32string fromUtf8(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // For example, '中' is E4 B8 AD: E4 is at least 0xE0 and below 0xF0, so n is 3.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The lead byte keeps 0x1F, 0x0F or 0x07 for n of 2, 3 or 4; for '中', E4 & 0x0F is 4, then
        // (4 << 6) | 0x38 is 0x138, then (0x138 << 6) | 0x2D is 0x4E2D.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Encodes one code point, both for the text in describe() and for the characters named in failure
// messages.
std::string toUtf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Rounds to a whole number so positions print as 45 rather than 45.000000.
std::string num(double v)
{
    return std::to_string(static_cast<long long>(std::lround(v)));
}

// One line as "[top,left,width]text", lines joined by " | "; an underlined
// character is written after a '_', a tab as "\t".
std::string describe(const TextLayout& layout)
{
    std::string out;
    for (const auto& line : layout.lines) {
        if (!out.empty())
            out += " | ";
        // A line with no characters has no x of its own and shows '-' there, as in "[10,-,0]" for
        // an empty line between two paragraphs.
        out += "[" + num(line.top) + "," + (line.chars.empty() ? "-" : num(line.chars.front().x)) + ","
            + num(line.width) + "]";
        for (const auto& pc : line.chars) {
            if (pc.underlined)
                out += '_';
            // A tab is written as backslash and t, so the expected strings can show it without a
            // real tab inside them.
            out += pc.c == U'\t' ? std::string("\\t") : toUtf8(pc.c);
        }
    }
    return out;
}

struct Case {
    const char* what;
    const char* caption;
    double width, height;
    TextFlags flags;
    const char* want;
};

// From the cases below, the flags are horizontal alignment (0 left, 1 centre, 2 right), vertical
// alignment (0 top, 1 centre, 2 bottom) and word wrap.
constexpr TextFlags kSingle{0, 1, false};
constexpr TextFlags kWrap{0, 1, true};

// Worked numbers: a 10-wide line centred in 100 starts at (100 - 10) / 2 = 45; in a 25-high box
// the leftover 15 splits into 7 above and 8 below; in a 6-high box the top is (6 - 10) / 2 = -2.
const Case kCases[] = {
    // Single line: vertical placement of the one line in a 30-high box.
    {"single, centred", "ab", 100, 30, kSingle, "[10,0,10]ab"},
    {"single, top", "ab", 100, 30, {0, 0, false}, "[0,0,10]ab"},
    {"single, bottom", "ab", 100, 30, {0, 2, false}, "[20,0,10]ab"},
    {"single, vertical 7 counts as top", "ab", 100, 30, {0, 7, false}, "[0,0,10]ab"},
    {"single, vertical -1 counts as top", "ab", 100, 30, {0, -1, false}, "[0,0,10]ab"},
    {"single, an odd leftover pixel goes below", "ab", 100, 25, kSingle, "[7,0,10]ab"},
    {"single, line taller than the box", "ab", 100, 6, kSingle, "[-2,0,10]ab"},
    // Horizontal alignment, in both layouts.
    {"centre", "ab", 100, 30, {1, 1, false}, "[10,45,10]ab"},
    {"right", "ab", 100, 30, {2, 1, false}, "[10,90,10]ab"},
    {"horizontal 5 counts as left", "ab", 100, 30, {5, 1, false}, "[10,0,10]ab"},
    {"horizontal -3 counts as left", "ab", 100, 30, {-3, 1, false}, "[10,0,10]ab"},
    {"centre, too wide runs past both edges", "abcdef", 20, 30, {1, 1, false}, "[10,-5,30]abcdef"},
    {"each wrapped line centred on its own", "ab\r\ncdef", 40, 30, {1, 1, true}, "[0,15,10]ab | [10,10,20]cdef"},
    {"right, spaces at a wrap don't count", "aaa bbb", 20, 30, {2, 1, true}, "[0,5,15]aaa | [10,5,15]bbb"},
    // Line breaks in a single line are gaps, one per break.
    {"single, CR LF is one gap", "ab\r\ncd", 100, 30, kSingle, "[10,0,23]ab cd"},
    {"single, lone LF and lone CR", "a\nb\rc", 100, 30, kSingle, "[10,0,21]a b c"},
    {"single, CR then CR LF", "a\r\r\nb", 100, 30, kSingle, "[10,0,16]a  b"},
    {"single, too long stays on one line", "abcdefghij", 20, 30, kSingle, "[10,0,50]abcdefghij"},
    {"single, spaces don't wrap", "aa bb cc", 10, 30, kSingle, "[10,0,36]aa bb cc"},
    // Multi-line: breaks, empty lines, top start whatever the alignment.
    {"wrap, CR LF breaks", "ab\r\ncd", 100, 80, kWrap, "[0,0,10]ab | [10,0,10]cd"},
    {"wrap, empty line between", "ab\r\n\r\ncd", 100, 80, kWrap, "[0,0,10]ab | [10,-,0] | [20,0,10]cd"},
    {"wrap, bottom alignment still starts at the top", "ab", 100, 80, {0, 2, true}, "[0,0,10]ab"},
    {"wrap, lone LF and lone CR break too", "a\nb\rc", 100, 80, kWrap, "[0,0,5]a | [10,0,5]b | [20,0,5]c"},
    {"wrap, break at the end opens no line", "ab\r\n", 100, 80, kWrap, "[0,0,10]ab"},
    {"wrap, only a break", "\r\n", 100, 80, kWrap, "[0,-,0]"},
    {"wrap, lines run past the bottom", "a\r\nb\r\nc", 100, 15, kWrap, "[0,0,5]a | [10,0,5]b | [20,0,5]c"},
    {"wrap at the last space that fits", "aaa bbb ccc", 40, 80, kWrap, "[0,0,33]aaa bbb | [10,0,15]ccc"},
    {"wrap, exact fit, then spaces hang", "aaaa    b", 20, 80, kWrap, "[0,0,20]aaaa | [10,0,5]b"},
    {"wrap, leading spaces of a paragraph stay", "  ab", 100, 80, kWrap, "[0,0,16]  ab"},
    {"wrap, trailing spaces of the last line stay", "ab  ", 100, 80, kWrap, "[0,0,16]ab  "},
    {"wrap, a word wider than the line is cut", "abcdefghij", 22, 80, kWrap,
     "[0,0,20]abcd | [10,0,20]efgh | [20,0,10]ij"},
    {"wrap, a long word moves down first", "ab cdefghij", 22, 80, kWrap, "[0,0,10]ab | [10,0,20]cdef | [20,0,20]ghij"},
    {"wrap, narrower than one character", "abc", 3, 80, kWrap, "[0,0,5]a | [10,0,5]b | [20,0,5]c"},
    {"wrap, tabs neither expand nor stick", "a\tb", 100, 80, kWrap, "[0,0,13]a\\tb"},
    // East Asian text breaks between characters, with its punctuation rules.
    {"CJK breaks anywhere", "中文课程教材", 35, 80, kWrap, "[0,0,30]中文课 | [10,0,30]程教材"},
    {"CJK, no line starts with a comma", "中文，课程", 25, 80, kWrap, "[0,0,10]中 | [10,0,20]文， | [20,0,20]课程"},
    {"CJK, no line ends with an opening bracket", "中文（课）", 35, 80, kWrap, "[0,0,20]中文 | [10,0,30]（课）"},
    {"CJK meets Latin", "abcd中文", 22, 80, kWrap, "[0,0,20]abcd | [10,0,20]中文"},
    {"CJK, Latin word kept whole", "中abcd", 25, 80, kWrap, "[0,0,10]中 | [10,0,20]abcd"},
    {"CJK, exact fit then spaces", "一二三四五六七八九十一二三         2004年初审通过", 130, 30, kWrap,
     "[0,0,130]一二三四五六七八九十一二三 | [10,0,70]2004年初审通过"},
    // Mnemonics.
    {"single & underlines the next", "a&bc", 100, 30, kSingle, "[10,0,15]a_bc"},
    {"&& draws one &", "a&&b", 100, 30, kSingle, "[10,0,15]a&b"},
    {"&&& is & and an underline", "&&&x", 100, 30, kSingle, "[10,0,10]&_x"},
    {"& at the end draws nothing", "ab&", 100, 30, kSingle, "[10,0,10]ab"},
    {"& before a break underlines nothing", "a&\r\nb", 100, 30, kWrap, "[0,0,5]a | [10,0,5]b"},
    {"underlined CJK", "&中文", 100, 30, kSingle, "[10,0,20]_中文"},
    // Nothing at all.
    {"empty", "", 100, 30, kSingle, ""},
    {"empty, wrapped", "", 100, 30, kWrap, ""},
    {"only a mnemonic mark", "&", 100, 30, kSingle, ""},
};

} // namespace

TEST(TextLayout, LaysOutEveryCase)
{
    const FakeFont font;
    for (const auto& c : kCases) {
        // The same font serves every case, since FakeFont has no state.
        const TextLayout got = layoutText(fromUtf8(c.caption), c.width, c.height, c.flags, font);
        EXPECT_EQ(describe(got), c.want) << c.what;
    }
}

TEST(TextLayout, PlacesEveryCharacterAfterTheOneBefore)
{
    const FakeFont font;
    // The right-aligned caption holds a narrow letter, a space, a CJK character, a tab and a
    // narrow letter, so all four advances of FakeFont appear in one line.
    const TextLayout got = layoutText(fromUtf8("a 中\tb"), 100, 30, {2, 1, false}, font);
    ASSERT_EQ(got.lines.size(), 1u);
    const auto& chars = got.lines[0].chars;
    ASSERT_EQ(chars.size(), 5u);
    // Right-aligned: 5 + 3 + 10 + 3 + 5 = 26 wide, ending at 100.
    const double want[] = {74, 79, 82, 92, 95};
    for (std::size_t i = 0; i < chars.size(); ++i) {
        EXPECT_DOUBLE_EQ(chars[i].x, want[i]) << "char " << i;
        // Each character keeps the font's own advance, so x plus advance of one character gives
        // the x of the next.
        EXPECT_DOUBLE_EQ(chars[i].advance, font.advance(chars[i].c));
    }
    // The centred line's top is (30 - 10) / 2 = 10.
    EXPECT_DOUBLE_EQ(got.lines[0].baseline, 10 + 8);
}

TEST(TextLayout, BreakRulesBetweenTwoCharacters)
{
    struct Pair {
        char32_t before, after;
        bool may;
    };
    // CJK characters break against each other and against Latin letters, and so does kana; two
    // Latin letters never break; no break comes before a comma or full stop, or after an opening
    // bracket or quote, while one may come after a closing bracket; U+20000 lies above the BMP and
    // still counts as CJK.
    const Pair pairs[] = {
        {U'中', U'文', true},  {U'a', U'中', true},   {U'中', U'a', true},  {U'a', U'b', false},
        {U'中', U'，', false}, {U'中', U'。', false}, {U'中', U',', false}, {U'（', U'中', false},
        {U'“', U'中', false},  {U'」', U'中', true},  {U'あ', U'い', true}, {U'\U00020000', U'中', true},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(mayBreakBetween(p.before, p.after), p.may) << "have " << toUtf8(p.before) << " | " << toUtf8(p.after);
}
