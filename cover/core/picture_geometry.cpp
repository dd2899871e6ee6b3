/*
 * Computes picture box geometry in plain integers: pictureDestination places a picture by display
 * mode, clientArea takes the border thickness off each side of the outer size, and planDecode runs
 * pictureDestination against the client area to decide whether a held decode still serves or a new
 * one is needed.
 */
#include "picture_geometry.h"

#include <algorithm>
#include <cstdint>

namespace cover::core {

PixelRect pictureDestination(int displayMode, int w, int h, int W, int H)
{
    if (w <= 0 || h <= 0)
        return {};
    W = std::max(W, 0);
    H = std::max(H, 0);
    switch (std::clamp(displayMode, 0, 2)) {
    case 0: return {0, 0, w, h};
    case 1: return {0, 0, W, H};
    default: break;
    }

    // A x B is the box the picture is centred in: its own size on each axis where it fits, else
    // the client's side; e.g. a 200x100 picture in 100x100 gives x=0, y=0, A=100, B=100.
    int x = 0, y = 0, A = W, B = H;
    if (w <= W) {
        x = (W - w) / 2;
        A = w;
    }
    if (h <= H) {
        y = (H - h) / 2;
        B = h;
    }
    if (w <= A && h <= B)
        return {x, y, w, h};

    // s = min(A/w, B/h); A/w <= B/h exactly when A*h <= B*w. Whichever side
    // s comes from lands exactly on its bound; the other is floor(side*s).
    const std::int64_t aH = std::int64_t{A} * h, bW = std::int64_t{B} * w;
    int sw, sh;
    // For that example aH=10000 <= bW=20000, so sw=100 and sh=10000/200=50, and the result is {0,
    // 25, 100, 50}.
    if (aH <= bW) {
        sw = A;
        sh = static_cast<int>(aH / w);
    } else {
        sw = static_cast<int>(bW / h);
        sh = B;
    }
    return {x + (A - sw) / 2, y + (B - sh) / 2, sw, sh};
}

int borderThickness(int borderStyle)
{
    static constexpr int kThickness[] = {0, 2, 3, 1, 5, 1};
    return kThickness[std::clamp(borderStyle, 0, 5)];
}

PixelRect clientArea(int borderStyle, int W, int H)
{
    const int t = borderThickness(borderStyle);
    // Twice the thickness comes off each dimension, so a box no larger than its frame gets a
    // client area of zero size.
    return {t, t, std::max(0, W - 2 * t), std::max(0, H - 2 * t)};
}

DecodePlan planDecode(const DecodedPicture& have, const PictureView& want)
{
    const int mode = std::clamp(want.displayMode, 0, 2);
    if (have.held) {
        const PixelRect d =
            pictureDestination(mode, have.natural.width, have.natural.height, want.client.width, want.client.height);
        const PixelSize& got = have.decoded;
        bool again = false;
        if (d.empty())
            again = false; // nothing is drawn, so anything held will do
        else if (have.fitted)
            again = got.width != d.width || got.height != d.height || !want.halftone;
        else if (got.width < have.natural.width || got.height < have.natural.height) // decoded reduced
            again = got.width < d.width || got.height < d.height;
        if (!again)
            return {};
    }
    // Natural size (mode 0) leaves both atLeast and fit at 0 x 0.
    DecodePlan plan;
    plan.decode = true;
    if (mode != 0)
        plan.atLeast = {std::max(1, want.client.width), std::max(1, want.client.height)};
    if (mode == 1 && want.halftone)
        plan.fit = plan.atLeast;
    return plan;
}

} // namespace cover::core
