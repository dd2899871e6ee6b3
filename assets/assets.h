// The built-in data blocks compiled into the program.
#pragma once

#include "app/core/bytes.h"

namespace assets {

// The stored layout, as compiled from assets/layout.json.
core::ByteView storedLayout();

} // namespace assets
