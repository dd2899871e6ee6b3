// Draws a theme's images and fills in its tables: everything the engine
// reads from a skin payload.
#pragma once

#include "skin/core/skin_payload.h"
#include "theme.h"

namespace makeskins {

skin::core::SkinData render(const Theme& theme);

} // namespace makeskins
