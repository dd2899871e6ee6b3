#include "placement.h"

#include <algorithm>

namespace app::core {

namespace {

int clampInto(int place, int areaStart, int areaLength, int length)
{
    const int lastFitting = std::max(areaStart, areaStart + areaLength - length);
    return std::clamp(place, areaStart, lastFitting);
}

} // namespace

ScreenPoint startPlace(int screenWidth, int screenHeight, ScreenRect available, int width, int height)
{
    const int x = (screenWidth - width) / 2;
    const int y = (screenHeight - height) / 2;
    if (available.width <= 0 || available.height <= 0)
        return {x, y};
    return {clampInto(x, available.left, available.width, width),
            clampInto(y, available.top, available.height, height)};
}

} // namespace app::core
