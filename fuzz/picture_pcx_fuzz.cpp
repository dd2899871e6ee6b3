// The decoder for PCX files (both kinds), whatever the first bytes say.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return picture_fuzz::run(data, size, cover::picture::detail::decodePcx);
}
