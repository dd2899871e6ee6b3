// Where a picture box puts its picture, and what its frame leaves over.
#include "cover/core/picture_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace cover::core {
void PrintTo(const PixelRect& r, std::ostream* os)
{
    *os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}
std::ostream& operator<<(std::ostream& os, const DecodePlan& p)
{
    if (!p.decode)
        return os << "keep";
    return os << "decode, at least " << p.atLeast.width << "x" << p.atLeast.height << ", fitted to " << p.fit.width
              << "x" << p.fit.height;
}
} // namespace cover::core

namespace {

using cover::core::PixelRect;

struct DestinationCase {
    const char* what;
    int mode, w, h, W, H;
    PixelRect expected;
};

TEST(PictureDestination, Table)
{
    const DestinationCase cases[] = {
        // Natural size: always at 0,0 whatever the box; clipping is the painter's.
        {"template at natural size", 0, 553, 811, 560, 816, {0, 0, 553, 811}},
        {"natural, larger than the box", 0, 1100, 912, 550, 456, {0, 0, 1100, 912}},
        {"natural, box of no size", 0, 30, 20, 0, 0, {0, 0, 30, 20}},
        // Stretched: exactly the client area, both ways independently.
        {"illustration squeezed", 1, 750, 524, 550, 456, {0, 0, 550, 456}},
        {"stretched up", 1, 10, 10, 550, 456, {0, 0, 550, 456}},
        // Centred and shrunk in proportion.
        {"fits: unscaled, centred", 2, 300, 200, 550, 456, {125, 128, 300, 200}},
        {"wide: width bound", 2, 800, 400, 550, 456, {0, 90, 550, 275}},
        {"twice the box: fills it", 2, 1100, 912, 550, 456, {0, 0, 550, 456}},
        {"exactly the box", 2, 550, 456, 550, 456, {0, 0, 550, 456}},
        {"odd remainder dropped", 2, 301, 201, 550, 456, {124, 127, 301, 201}},
        // Only too tall: centred on its own width first, then the shrunk
        // width centred again inside that; each halving drops its fraction.
        // x = (550-301)/2 + (301-150)/2 = 124 + 75, not (550-150)/2 = 200.
        {"tall: two halvings", 2, 301, 912, 550, 456, {199, 0, 150, 456}},
        // Only too wide: s = 550/1000, height 151*0.55 = 83.05 -> 83.
        {"wide: trunc of the product", 2, 1000, 151, 550, 456, {0, 186, 550, 83}},
        {"panorama", 2, 8000, 1000, 550, 456, {0, 194, 550, 68}},
        {"one pixel tall and very wide", 2, 5000, 1, 550, 456, {0, 227, 550, 0}},
        // (550/1053)*1053 falls a hair below 550 in floating point; the
        // picture must still reach the edge, not stop a pixel short.
        {"no pixel lost to rounding", 2, 1053, 500, 550, 456, {0, 97, 550, 261}},
        {"narrow box", 2, 1470, 980, 30, 1000, {0, 490, 30, 20}},
        {"box of no size", 2, 30, 20, 0, 0, {0, 0, 0, 0}},
        // Out-of-range modes count as the nearer end.
        {"mode below range", -4, 800, 400, 550, 456, {0, 0, 800, 400}},
        {"mode above range", 9, 800, 400, 550, 456, {0, 90, 550, 275}},
        {"empty picture", 1, 0, 5, 550, 456, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cover::core::pictureDestination(c.mode, c.w, c.h, c.W, c.H), c.expected);
    }
}

// The shrunk size agrees with trunc(w*s), trunc(h*s) computed with exact
// fractions over a sweep of sizes: never above the box, one side on it.
TEST(PictureDestination, ShrinkStaysInsideAndTouchesOneSide)
{
    for (int w = 1; w <= 1200; w += 37)
        for (int h = 1; h <= 1200; h += 41) {
            const PixelRect r = cover::core::pictureDestination(2, w, h, 550, 456);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, 550);
            ASSERT_LE(r.y + r.height, 456);
            if (w > 550 || h > 456) {
                const bool widthBound = std::int64_t{std::min(w, 550)} * h <= std::int64_t{std::min(h, 456)} * w;
                ASSERT_EQ(widthBound ? r.width : r.height, widthBound ? std::min(w, 550) : std::min(h, 456))
                    << w << "x" << h;
                // Proportions kept to within the pixel that trunc drops.
                ASSERT_LE(std::abs(double(r.width) / w - double(r.height) / h), 1.0 / std::min(w, h) + 1e-12)
                    << w << "x" << h;
            } else {
                ASSERT_EQ(r.width, w);
                ASSERT_EQ(r.height, h);
            }
        }
}

TEST(PictureBorder, ClientAreaPerStyle)
{
    const struct {
        int style;
        PixelRect client;
    } cases[] = {
        {0, {0, 0, 550, 456}}, {1, {2, 2, 546, 452}}, {2, {3, 3, 544, 450}},  {3, {1, 1, 548, 454}},
        {4, {5, 5, 540, 446}}, {5, {1, 1, 548, 454}}, {-1, {0, 0, 550, 456}}, {6, {1, 1, 548, 454}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(cover::core::clientArea(c.style, 550, 456), c.client);
    }
    // A box smaller than its frame has an empty client area, not a negative one.
    EXPECT_EQ(cover::core::clientArea(4, 6, 3), (PixelRect{5, 5, 0, 0}));
}

// When a picture box decodes (again), and what it asks the decoder for. A
// JPEG of 2000x1600 comes out reduced (500x400) or fitted (550x456); the box
// is the illustration frame unless a case says otherwise.
TEST(PlanDecode, Table)
{
    using cover::core::DecodedPicture;
    using cover::core::DecodePlan;
    const DecodedPicture none{};
    const DecodedPicture full{true, {2000, 1600}, {2000, 1600}, false};
    const DecodedPicture reduced{true, {2000, 1600}, {500, 400}, false};
    const DecodedPicture fitted{true, {2000, 1600}, {550, 456}, true};
    const DecodePlan keep{};
    const struct {
        const char* what;
        DecodedPicture have;
        cover::core::PictureView view;
        DecodePlan want;
    } cases[] = {
        // Nothing held: decoded for the view.
        {"natural size needs every pixel", none, {0, {550, 456}, true}, {true, {0, 0}, {0, 0}}},
        {"stretched, halftone: fitted while decoding", none, {1, {550, 456}, true}, {true, {550, 456}, {550, 456}}},
        {"stretched, shallow screen: reduced, not fitted", none, {1, {550, 456}, false}, {true, {550, 456}, {0, 0}}},
        {"centred: the client area bounds it", none, {2, {550, 456}, true}, {true, {550, 456}, {0, 0}}},
        {"client area of no size still asks for a pixel", none, {1, {0, 0}, true}, {true, {1, 1}, {1, 1}}},
        {"mode out of range counts as the nearer end", none, {-3, {550, 456}, true}, {true, {0, 0}, {0, 0}}},
        // Held at full size: always enough.
        {"full size, any mode", full, {1, {550, 456}, true}, keep},
        {"full size, natural", full, {0, {550, 456}, true}, keep},
        {"full size, stretched larger than it", full, {1, {4000, 3000}, true}, keep},
        // Held reduced: kept while at least as large as the destination.
        {"reduced, centred in a smaller box", reduced, {2, {400, 300}, true}, keep},
        {"reduced, the box grew past it", reduced, {2, {800, 700}, true}, {true, {800, 700}, {0, 0}}},
        {"reduced, natural needs more", reduced, {0, {550, 456}, true}, {true, {0, 0}, {0, 0}}},
        {"reduced, stretched taller than it", reduced, {1, {500, 401}, false}, {true, {500, 401}, {0, 0}}},
        // Held fitted: kept only for the very destination and method.
        {"fitted, same destination", fitted, {1, {550, 456}, true}, keep},
        {"fitted, the box shrank", fitted, {1, {300, 240}, true}, {true, {300, 240}, {300, 240}}},
        {"fitted, moved to a shallow screen", fitted, {1, {550, 456}, false}, {true, {550, 456}, {0, 0}}},
        {"fitted, centred now", fitted, {2, {550, 456}, true}, {true, {550, 456}, {0, 0}}},
        // Nothing drawn: whatever is held will do.
        {"reduced, client area of no size", reduced, {2, {0, 0}, true}, keep},
        {"fitted, client area of no size", fitted, {1, {0, 300}, true}, keep},
    };
    for (const auto& c : cases) {
        const DecodePlan have = cover::core::planDecode(c.have, c.view);
        EXPECT_EQ(have, c.want) << c.what << ": have " << have << ", want " << c.want;
    }
}

} // namespace
