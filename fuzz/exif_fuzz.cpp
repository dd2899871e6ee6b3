// The EXIF orientation reader over any APP1 payload, and the turning of a
// small frame by whatever it returns: every pixel lands exactly once.
#include "cover/picture/exif.h"

#include <cstdint>
#include <cstdlib>
#include <numeric>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int orientation = cover::picture::exifOrientation(base::ByteView(data, size));
    if (orientation < 1 || orientation > 8)
        std::abort();
    cover::picture::Frame stored;
    stored.width = 1 + static_cast<int>(size % 7);
    stored.height = 1 + static_cast<int>(size % 5);
    stored.pixels.resize(static_cast<std::size_t>(stored.width) * stored.height);
    std::iota(stored.pixels.begin(), stored.pixels.end(), 1u);
    const cover::picture::Frame upright = cover::picture::orient(stored, orientation);
    const bool swapped = cover::picture::orientationSwapsSides(orientation);
    if (upright.width != (swapped ? stored.height : stored.width) || upright.pixels.size() != stored.pixels.size())
        std::abort();
    std::uint64_t sum = 0;
    for (const std::uint32_t p : upright.pixels)
        sum += p;
    const std::uint64_t n = stored.pixels.size();
    if (sum != n * (n + 1) / 2)
        std::abort();
    return 0;
}
