#include "assets.h"

#include <cstddef>

extern const unsigned char stored_layout_data[];
extern const std::size_t stored_layout_data_size;

namespace assets {

core::ByteView storedLayout()
{
    return {stored_layout_data, stored_layout_data_size};
}

} // namespace assets
