// The main window's start place: centred as long as it fits, its caption
// and close button on screen where it doesn't.
#include "app/core/placement.h"

#include <gtest/gtest.h>

#include <cmath>

using app::core::ScreenPoint;
using app::core::ScreenRect;

// Each case places an 819 by 868 window and compares the top-left point startPlace returns.
TEST(StartPlace, Table)
{
    struct Case {
        const char* what;
        int screenWidth, screenHeight;
        ScreenRect available;
        ScreenPoint want;
    };
    const Case cases[] = {
        {"1280x1024, no panels: centred", 1280, 1024, {0, 0, 1280, 1024}, {230, 78}},
        {"1920x1080 with a 32 px top panel: still centred", 1920, 1080, {0, 32, 1920, 1048}, {550, 106}},
        {"819x868 exactly: at the corner", 819, 868, {0, 0, 819, 868}, {0, 0}},
        {"odd remainder truncates", 1280, 1025, {0, 0, 1280, 1025}, {230, 78}},
        {"1366x768: too low, caption at the top", 1366, 768, {0, 0, 1366, 768}, {273, 0}},
        {"1366x768 with a 27 px top panel", 1366, 768, {0, 27, 1366, 741}, {273, 27}},
        {"800x600: too small both ways, top-left corner", 800, 600, {0, 0, 800, 600}, {0, 0}},
        {"fits, but the centred place is under a 40 px panel", 1366, 920, {0, 40, 1366, 880}, {273, 40}},
        {"fits, but the centred place runs under a bottom panel", 1366, 900, {0, 0, 1366, 870}, {273, 2}},
        {"left panel wider than the margin", 1024, 900, {120, 0, 904, 900}, {120, 16}},
        {"primary screen not at the origin", 1280, 1024, {1920, 0, 1280, 1024}, {1920, 78}},
        {"no available area known: the centred place", 1366, 768, {0, 0, 0, 0}, {273, -50}},
    };
    for (const Case& c : cases) {
        // For 1280 by 1024, the centred place is (1280 − 819) / 2 = 230 (230.5 truncated) and
        // (1024 − 868) / 2 = 78. An empty available area leaves the place unclamped, so 1366 by
        // 768 gives y = −50.
        const ScreenPoint have = app::core::startPlace(c.screenWidth, c.screenHeight, c.available, 819, 868);
        EXPECT_EQ(have.x, c.want.x) << c.what;
        EXPECT_EQ(have.y, c.want.y) << c.what;
    }
}

TEST(FitScale, Table)
{
    struct Case {
        const char* what;
        ScreenRect available;
        double want;
    };
    const Case cases[] = {
        {"fits: full size", {0, 0, 1920, 1048}, 1.0},
        {"exactly fits", {0, 0, 819, 868}, 1.0},
        {"1366x768: the height decides", {0, 0, 1366, 768}, 0.884},
        {"1280x720", {0, 0, 1280, 720}, 0.829},
        {"1366x768 less a 27 px panel", {0, 27, 1366, 741}, 0.853},
        {"narrow and tall: the width decides", {0, 0, 700, 1200}, 0.854},
        {"tiny: no smaller than the floor", {0, 0, 320, 240}, app::core::kMinimumScale},
        {"unknown area", {0, 0, 0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        const double have = app::core::fitScale(c.available, 819, 868);
        // Exact comparison works here because the expected values are the same truncated decimals
        // the function is held to.
        EXPECT_DOUBLE_EQ(have, c.want) << c.what;
        // Scaled and rounded, the window fits wherever the floor allows.
        if (have > app::core::kMinimumScale && c.available.width > 0) {
            // The check is skipped at the floor, where the window can exceed the area, and for an
            // unknown area. Otherwise truncating down keeps the size within the area, since 819 ×
            // 0.884 rounds to 724.
            EXPECT_LE(std::lround(819 * have), c.available.width) << c.what;
            EXPECT_LE(std::lround(868 * have), c.available.height) << c.what;
        }
    }
}
