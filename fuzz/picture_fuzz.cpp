// The whole of cover::picture::decode: recognition by the first bytes, then the
// decoder of that kind.
#include "picture_fuzz.h"

namespace {

cover::picture::Result decodeAny(base::ByteView bytes, const cover::picture::Options& options)
{
    return cover::picture::decode(bytes, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return picture_fuzz::run(data, size, decodeAny, true);
}
