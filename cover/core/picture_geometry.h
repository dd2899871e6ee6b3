// Where a picture box puts its picture, how much of the box its frame
// takes, and at what size it decodes. Plain integer geometry, shared by the
// widget and its tests.
#pragma once

namespace cover::core {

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

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a picture box holds decoded: nothing, or frames of `decoded` size
// (smaller than `natural`, the picture's own size, when a JPEG came out
// reduced), fitted to their destination as they were decoded or not.
struct DecodedPicture {
    bool held = false;
    PixelSize natural;
    PixelSize decoded;
    bool fitted = false;
};

// What a picture box is to show: its display mode (as above), its client
// area, and whether it scales by the halftone method (deep screens) rather
// than by dropping rows and columns.
struct PictureView {
    int displayMode = 0;
    PixelSize client;
    bool halftone = true;
};

// Whether to decode, and what to ask the decoder for: a JPEG may come out
// reduced but no smaller than `atLeast` (0 x 0: full size), and a picture
// of one frame fitted to `fit` (0 x 0: its own size).
struct DecodePlan {
    bool decode = false;
    PixelSize atLeast;
    PixelSize fit;
    bool operator==(const DecodePlan&) const = default;
};

// Decided when the picture, the client area, the display mode or the
// screen's depth changes, so that painting only draws. With nothing held
// the picture is decoded; what is held is decoded again when it came out
// smaller than its destination now is, or fitted to another destination or
// for another method; anything else is kept (a larger decode than needed is
// scaled down when drawn). Natural size needs every pixel; stretched and
// centred pictures are never drawn larger than the client area (a bound
// for the centred one, whose exact size needs the natural size that only
// the decode tells); stretched with halftone, the client area is the
// destination, so the decoder scales to it while reading. A client area of
// no size still asks for one pixel, as 0 would mean full size.
DecodePlan planDecode(const DecodedPicture& have, const PictureView& want);

} // namespace cover::core
