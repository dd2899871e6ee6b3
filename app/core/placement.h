// Where the main window starts on the screen.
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

} // namespace app::core
