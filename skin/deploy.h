// The skin engine the program carries. Writing it out, checking a file of
// its name and choosing what to load are skin/core/engine_deploy.h's
// (ensureEngineAt, chooseEngine); EngineBinding in load_skin.h uses them.
#pragma once

#include <span>

namespace skin {

// The engine library's complete file, built into the program.
std::span<const unsigned char> engineImage();

} // namespace skin
