// The skin engine the program carries.
#pragma once

#include <span>

namespace skin {

// The engine library's complete file, built into the program.
std::span<const unsigned char> engineImage();

} // namespace skin
