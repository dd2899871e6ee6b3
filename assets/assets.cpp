/*
 * Each accessor pairs one compiled-in array with its size and returns them as a byte view, without
 * checking or parsing the bytes.
 */
#include "assets.h"

#include <cstddef>

// These arrays and sizes are resolved at link time, and each size must be the length of its own
// array.
extern const unsigned char stored_layout_data[];
extern const std::size_t stored_layout_data_size;
extern const unsigned char app_icon_data[];
extern const std::size_t app_icon_data_size;
extern const unsigned char cover_yuwen_2x_data[];
extern const std::size_t cover_yuwen_2x_data_size;
extern const unsigned char illustration_2x_data[];
extern const std::size_t illustration_2x_data_size;

namespace assets {

base::ByteView storedLayout()
{
    return {stored_layout_data, stored_layout_data_size};
}

base::ByteView applicationIcon()
{
    return {app_icon_data, app_icon_data_size};
}

base::ByteView coverTemplateAt2x()
{
    return {cover_yuwen_2x_data, cover_yuwen_2x_data_size};
}

base::ByteView illustrationAt2x()
{
    return {illustration_2x_data, illustration_2x_data_size};
}

} // namespace assets
