// The skin file path of the engine: header checks, LZMA unpacking and the
// payload tables and images. The first input byte picks what the rest is:
//   even: a whole skin file, through decodeSkin (what the engine runs);
//   odd:  an unpacked payload, parsed directly, so that the fuzzer reaches the
//         tables without having to produce valid LZMA streams; a payload that
//         parses must also survive pack() and decodeSkin() unchanged.
#include "skin/core/skin_file.h"
#include "skin/core/skin_payload.h"

#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

bool same(const skin::core::SkinData& a, const skin::core::SkinData& b)
{
    if (a.name != b.name || a.colours != b.colours || a.metrics != b.metrics)
        return false;
    for (std::size_t i = 0; i < skin::core::kImageCount; ++i)
        if (a.images[i].rgba != b.images[i].rgba || a.images[i].width != b.images[i].width)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace skin::core;
    if (size < 1)
        return 0;
    const ByteView rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        SkinData s;
        const SkinError e = decodeSkin(rest, s);
        if (e == SkinError::None) {
            require(metricsValid(s));
            for (const NinePatch& img : s.images)
                require(img.rgba.size() == std::size_t{img.width} * img.height * 4);
        }
        Bytes out;
        const SkinError u = unpack(rest, out);
        SkinHeader h;
        if (u == SkinError::None)
            require(readHeader(rest, h) == SkinError::None && out.size() == h.unpackedSize);
        else
            require(out.empty());
        return 0;
    }
    SkinData s;
    if (parsePayload(rest, s) != SkinError::None)
        return 0;
    require(metricsValid(s));
    // Round trip: what parses is written back the same way and packs.
    SkinData again;
    require(parsePayload(writePayload(s), again) == SkinError::None && same(s, again));
    if (rest.size() <= 64 * 1024) {
        SkinData unpacked;
        require(decodeSkin(pack(rest), unpacked) == SkinError::None && same(s, unpacked));
    }
    return 0;
}
