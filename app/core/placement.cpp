/*
 * Computes where the main window starts and the factor it is drawn at, from plain integers
 * describing the screen. startPlace centres the window on the full screen and then clamps each
 * axis into the available area. fitScale shrinks the window only when it exceeds that area.
 */
#include "placement.h"

#include <algorithm>

namespace app::core {

namespace {

int clampInto(int place, int areaStart, int areaLength, int length)
{
    // The upper bound never drops below the area's start, so an oversized window lands at
    // areaStart. For example, place 900, start 0, area 800 and length 1000 give 0.
    const int lastFitting = std::max(areaStart, areaStart + areaLength - length);
    return std::clamp(place, areaStart, lastFitting);
}

} // namespace

ScreenPoint startPlace(int screenWidth, int screenHeight, ScreenRect available, int width, int height)
{
    // Integer division truncates toward zero, so an odd leftover loses its half pixel.
    const int x = (screenWidth - width) / 2;
    const int y = (screenHeight - height) / 2;
    if (available.width <= 0 || available.height <= 0)
        return {x, y};
    return {clampInto(x, available.left, available.width, width),
            clampInto(y, available.top, available.height, height)};
}

double fitScale(ScreenRect available, int width, int height)
{
    if (available.width <= 0 || available.height <= 0 || width <= 0 || height <= 0)
        return 1.0;
    if (available.width >= width && available.height >= height)
        return 1.0;
    // In thousandths, computed in integers: exact, and never rounded up.
    const long long across = 1000LL * available.width / width;
    const long long down = 1000LL * available.height / height;
    const long long thousandths = std::min({across, down, 1000LL});
    // Anything below the floor, such as 0.3, is raised to kMinimumScale.
    return std::max(kMinimumScale, static_cast<double>(thousandths) / 1000.0);
}

} // namespace app::core
