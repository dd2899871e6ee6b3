/*
 * Exposes the engine library image linked into the program as a read-only byte span.
 */
#include "deploy.h"

#include <cstddef>

extern const unsigned char skin_engine_image[];
extern const std::size_t skin_engine_image_size;

namespace skin {

std::span<const unsigned char> engineImage()
{
    return {skin_engine_image, skin_engine_image_size};
}

} // namespace skin
