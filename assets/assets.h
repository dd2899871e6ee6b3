// The built-in data blocks compiled into the program.
#pragma once

#include "base/bytes.h"

namespace assets {

// The stored layout, as compiled from assets/layout.json.
base::ByteView storedLayout();

// The application icon: an icon file of eleven images (16, 32, 48 px at 4 and
// 8 bits, 16, 32, 48, 128 px at 32 bits, 32 px at 1 bit).
base::ByteView applicationIcon();

// The two built-in pictures of the stored layout (the cover template of
// 图片框1, the illustration of 图片框2) drawn at twice their size, for a
// cover saved at 2x.
base::ByteView coverTemplateAt2x();
base::ByteView illustrationAt2x();

} // namespace assets
