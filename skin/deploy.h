// Writing out the skin engine next to the executable (EnsureSkinEngine).
#pragma once

#include <span>

namespace skin {

// The engine library's complete file, built into the program.
std::span<const unsigned char> engineImage();

// Makes sure "<run directory>/SkinH_EL.dll" exists, writing the built-in image
// when nothing of that name is there. Silent whatever happens.
void ensureSkinEngine();

} // namespace skin
