// The skin catalogue: 33 read-only skin files built into the program,
// numbered 1 to 33 (assets/skins/Skin<N>.she, made by tools/makeskins).
#pragma once

#include <span>

namespace skin {

inline constexpr int kCatalogueSize = 33;
inline constexpr int kStartSkin = 25;

// The skin file with that number, or an empty span when there is none.
std::span<const unsigned char> catalogueEntry(int number);

} // namespace skin
