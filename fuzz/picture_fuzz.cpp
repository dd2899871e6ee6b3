// The whole of picture::decode: recognition by the first bytes, then the
// decoder of that kind.
#include "picture_fuzz.h"

namespace {

picture::Result decodeAny(core::ByteView bytes, const picture::Options& options)
{
    return picture::decode(bytes, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return picture_fuzz::run(data, size, decodeAny, true);
}
