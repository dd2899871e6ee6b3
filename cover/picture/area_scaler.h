// The area-averaging resample of scaleArea, fed one source row at a time,
// top row first, so that a decoder can scale while it decodes and never hold
// the picture at its full size.
#pragma once

#include "cover/picture/picture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cover::picture {

class AreaScaler {
public:
    // Rows of 0xAARRGGBB pixels, or of grey bytes (which come out opaque,
    // copied into red, green and blue: a quarter of the work).
    enum class Source { Argb, Grey };

    // A source of sourceWidth x sourceHeight onto width x height. Sizes
    // below 1 give an empty frame and every row is ignored.
    AreaScaler(int sourceWidth, int sourceHeight, int width, int height, Source source = Source::Argb);
    ~AreaScaler();
    AreaScaler(const AreaScaler&) = delete;
    AreaScaler& operator=(const AreaScaler&) = delete;

    // The next source row: sourceWidth 0xAARRGGBB pixels. Rows beyond
    // sourceHeight are ignored.
    void push(const std::uint32_t* row);
    // The next row of a grey source: sourceWidth bytes.
    void pushGrey(const std::uint8_t* row);

    // The source ends here: the rows that never came are transparent. The
    // destination row they share with rows that came is finished with them
    // (partly covered, partly transparent), as scaleArea of a frame whose
    // missing rows are transparent makes it; the rows below stay transparent.
    void endTransparent();

    // The result, width x height. Destination rows whose source rows never
    // came stay transparent black.
    Frame take();

private:
    struct Plan;
    void feed(const std::uint8_t* bytes, bool opaque);

    int sourceWidth_ = 0, sourceHeight_ = 0;
    bool grey_ = false;
    int rowsIn_ = 0; // source rows pushed
    int nextRow_ = 0; // the first destination row not yet made
    std::unique_ptr<Plan> plan_;
    std::array<std::vector<std::uint32_t>, 2> sums_; // column sums of rows y and y + 1
    std::array<bool, 2> mixed_{}; // those rows have had transparent pixels
    std::vector<std::uint32_t> scratch_; // a premultiplied source row
    Frame out_;
};

} // namespace cover::picture
