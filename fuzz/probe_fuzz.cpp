// The header probe alone, many times faster than a decode: every field it
// reads comes from the input, so its bounds checks are what is fuzzed here.
// What it says must hold whatever the bytes: a probe or a refusal, never
// both; a kind its first bytes name; a size within the limits.
#include "cover/picture/probe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const base::ByteView bytes(data, size);
    cover::picture::Limits limits;
    limits.maxPixels = 1u << 14;
    limits.maxFrameBytes = 1u << 20;
    limits.maxJpegMemory = 16l << 20;
    limits.maxPngChunkBytes = 1u << 16;
    limits.maxPngCacheBytes = 1u << 17;
    const cover::picture::ProbeResult r = cover::picture::probe(bytes, limits);
    if (r.probe.has_value() == static_cast<bool>(r.refusal))
        std::abort();
    if (!r.probe)
        return 0;
    const cover::picture::Probe& p = *r.probe;
    const cover::picture::Kind named = cover::picture::recognise(bytes);
    // An icon's PNG entry is still an icon; the kind is the container's.
    if (p.kind != named)
        std::abort();
    if (p.width < 1 || p.height < 1 || static_cast<std::uint64_t>(p.width) * p.height > limits.maxPixels)
        std::abort();
    if (p.frames < 1)
        std::abort();
    return 0;
}
