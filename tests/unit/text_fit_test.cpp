#include "cover/core/text_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace cover::core;

namespace {

// A made-up font of any pixel size: East Asian characters a square em wide,
// others half of it; lines an em high. It counts the sizes it is asked for.
class ScaledFont : public GlyphSource {
public:
    explicit ScaledFont(int size)
        : size_(size)
    {
    }
    double advance(char32_t c) const override { return c < 0x2E80 ? size_ / 2.0 : size_; }
    // Digits reach a tenth of an em past their advance, as bold figures do.
    Ink ink(char32_t c) const override { return c >= U'0' && c <= U'9' ? Ink{0, size_ * 0.6} : Ink{0, advance(c)}; }
    LineMetrics lineMetrics() const override { return {size_ * 0.8, size_ * 0.2}; }

private:
    double size_;
};

struct Fonts {
    std::map<int, std::unique_ptr<ScaledFont>> made;
    int asked = 0;
    const GlyphSource& operator()(int size)
    {
        ++asked;
        auto& f = made[size];
        if (!f)
            f = std::make_unique<ScaledFont>(size);
        return *f;
    }
};

std::u32string repeat(char32_t c, int n)
{
    return std::u32string(static_cast<std::size_t>(n), c);
}

} // namespace

TEST(TextFit, ShrinksDownToTheFloorAndCutsBeyondIt)
{
    constexpr TextFlags kSingle{0, 1, false};
    constexpr TextFlags kCentred{1, 1, false};
    constexpr TextFlags kWrap{0, 1, true};
    struct Case {
        const char* what;
        std::u32string caption;
        double width, height;
        TextFlags flags;
        int fullSize;
        bool shrink;
        int size;
        bool cut;
    };
    const Case cases[] = {
        // One line of 20-pixel characters in a 100-pixel place; the floor is 12.
        {"fits exactly", repeat(U'中', 5), 100, 20, kSingle, 20, true, 20, false},
        {"one too many", repeat(U'中', 6), 100, 20, kSingle, 20, true, 16, false},
        {"at the floor", repeat(U'中', 8), 100, 20, kSingle, 20, true, 12, false},
        {"below the floor", repeat(U'中', 9), 100, 20, kSingle, 20, true, 20, true},
        {"without fitting", repeat(U'中', 6), 100, 20, kSingle, 20, false, 20, true},
        {"narrow characters", repeat(U'a', 11), 100, 20, kSingle, 20, true, 18, false},
        // Ink, not advances: a digit's reaches past its cell.
        {"a digit's ink fills the place", U"3", 12, 20, kSingle, 20, true, 20, false},
        {"a digit's ink past the place", U"3", 11, 20, kSingle, 20, true, 19, false},
        {"half a pixel past counts as inside", U"3", 11.5, 20, kSingle, 20, true, 20, false},
        {"trailing spaces leave no ink", U"中中中中中   ", 100, 20, kSingle, 20, true, 20, false},
        {"centred, past both edges", repeat(U'中', 6), 100, 20, kCentred, 20, true, 16, false},
        // A single line taller than its place is not cut: the glyphs stay
        // inside even where the em box does not (the subject's label).
        {"taller than the place", U"语 文", 263, 76, kSingle, 80, true, 80, false},
        // Lines of 20 in a 40x40 place: two lines fit, a third is cut.
        {"two lines fit", repeat(U'中', 4), 40, 40, kWrap, 20, true, 20, false},
        {"a third line", repeat(U'中', 5), 40, 40, kWrap, 20, true, 13, false},
        {"too many lines", repeat(U'中', 12), 40, 40, kWrap, 20, true, 20, true},
        {"a line break too many", U"中\r\n中\r\n中", 40, 40, kWrap, 20, true, 13, false},
        {"one character wider than the place", U"中", 10, 40, kWrap, 20, true, 20, true},
        {"empty", U"", 10, 10, kSingle, 20, true, 20, false},
    };
    for (const Case& c : cases) {
        Fonts fonts;
        const FittedText got = fitText(c.caption, c.width, c.height, c.flags, c.fullSize, c.shrink, std::ref(fonts));
        const int asked = fonts.asked;
        EXPECT_EQ(got.size, c.size) << c.what;
        EXPECT_EQ(got.cut, c.cut) << c.what;
        // What it says is what a layout at that size shows, and one pixel
        // more would not have fitted.
        const TextLayout at = layoutText(c.caption, c.width, c.height, c.flags, fonts(got.size));
        EXPECT_EQ(isCut(at, c.width, c.height, c.flags.wordWrap, fonts(got.size)), got.cut) << c.what;
        if (!got.cut && got.size < c.fullSize) {
            const TextLayout larger = layoutText(c.caption, c.width, c.height, c.flags, fonts(got.size + 1));
            EXPECT_TRUE(isCut(larger, c.width, c.height, c.flags.wordWrap, fonts(got.size + 1))) << c.what;
        }
        // A search by halves: a few sizes, not one per pixel.
        EXPECT_LE(asked, 8) << c.what;
    }
}

TEST(TextFit, FloorIsSixtyPercentRoundedUp)
{
    const std::pair<int, int> cases[] = {{80, 48}, {48, 29}, {16, 10}, {12, 8}, {10, 6}, {2, 2}, {1, 1}, {0, 1}};
    for (const auto& [size, floor] : cases)
        EXPECT_EQ(fitFloor(size), floor) << size;
}
