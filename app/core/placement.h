// Where the main window starts on the screen, and how large it is drawn.
#pragma once

namespace app::core {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The top-left corner of a window of outer size width x height centred on a
// screen of the given full size: (screen - window) / 2 each way, truncated
// toward zero. Where that place leaves part of the window outside the
// screen's available area (the screen less its panels), the corner is
// clamped into that area: pushed right and down onto it, and then left and
// up as far as the window fits. A window larger than the area keeps its
// caption bar and close button on screen, at the area's top-left corner;
// otherwise the skinned frame, which the program draws itself, could be
// neither moved nor closed with the mouse.
ScreenPoint startPlace(int screenWidth, int screenHeight, ScreenRect available, int width, int height);

// The factor a window of outer size width x height is drawn at so that it
// fits the available area: 1 where it fits, else just small enough, never
// below kMinimumScale (beyond that text is no longer legible; startPlace
// then keeps the caption reachable). The factor is truncated to a multiple
// of 1/1000, so the scaled size, rounded, never exceeds the area. An
// unknown (empty) area gives 1.
inline constexpr double kMinimumScale = 0.5;
double fitScale(ScreenRect available, int width, int height);

} // namespace app::core
