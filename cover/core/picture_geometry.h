// Where a picture box puts its picture, and how much of the box its frame
// takes. Plain integer geometry, shared by the widget and its tests.
#pragma once

namespace core {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The destination rectangle of a w x h picture in a W x H client area:
//   0  natural size at 0,0 (what sticks out is clipped by the caller);
//   1  stretched to exactly W x H;
//   2  centred, shrunk in proportion when it does not fit, never enlarged.
// Mode 2 halves with integer division in two steps (first centring the
// picture's own box, then the shrunk size inside it), so an odd remainder
// is dropped twice; the shrunk size is trunc(w*s) x trunc(h*s) with s the
// smaller of A/w and B/h, evaluated exactly rather than in floating point,
// where (A/w)*w can come out a hair below A and lose a whole pixel.
// Modes outside 0..2 are clamped. Empty pictures give an empty rectangle.
PixelRect pictureDestination(int displayMode, int w, int h, int W, int H);

// Thickness in pixels of each border style's frame on every side:
//   0 none; 1 sunken client edge, 2; 2 raised dialog frame, 3 (a raised
//   two-pixel edge around a ring of face colour); 3 thin sunken edge, 1;
//   4 raised dialog frame around a sunken client edge, 5; 5 single line, 1.
// Styles outside 0..5 are clamped.
int borderThickness(int borderStyle);

// The client area of a box of outer size W x H with that border, in the
// box's own coordinates; never negative in size.
PixelRect clientArea(int borderStyle, int W, int H);

} // namespace core
