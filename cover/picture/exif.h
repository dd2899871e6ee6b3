// The one EXIF field the pictures need: the orientation of a JPEG photo.
//
// A reader of our own rather than a general EXIF library: it reads one tag
// of the first directory, walks no further than that directory, and never
// allocates, so every read is bounded by the block it is given and it is
// easy to fuzz; and it adds no dependency.
#pragma once

#include "base/bytes.h"
#include "cover/picture/picture.h"

#include <cstddef>
#include <cstdint>

namespace cover::picture {

// The orientation (1-8) from the payload of a JPEG APP1 segment, which starts
// "Exif\0\0" and holds a TIFF header (either byte order) and its first
// directory. Anything else, a missing tag, a value outside 1-8 or a block cut
// short all count as 1: the picture is shown as stored.
int exifOrientation(base::ByteView app1);

// The size of a stored w x h picture once turned upright: 5-8 swap the sides.
inline bool orientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// Turns a frame upright for the orientation (1 leaves it as it is).
Frame orient(const Frame& stored, int orientation);

// Where the pixels of stored rows go in the upright picture: each stored row
// is a straight line there (a row or a column, either way round).
class OrientedRows {
public:
    // `upright` is the destination, already sized for the upright picture of
    // a stored storedWidth x storedHeight.
    OrientedRows(Frame& upright, int storedWidth, int storedHeight, int orientation);
    // Stored row y: storedWidth pixels.
    void put(int y, const std::uint32_t* row);
    // Stored rows y, y + 1... (count rows, storedWidth pixels apart): the same,
    // walked so that the writes of neighbouring rows land side by side.
    void put(int y, int count, const std::uint32_t* rows);

private:
    std::ptrdiff_t start(int y) const;
    Frame& out_;
    int w_, h_, orientation_;
    std::ptrdiff_t step_; // between neighbouring pixels of a stored row
};

} // namespace cover::picture
