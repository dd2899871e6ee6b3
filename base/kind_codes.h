// The kind codes of the stored layout's entries: which kind of control (or
// the window) an entry describes.
#pragma once

#include <cstdint>

namespace base::kind {

inline constexpr std::uint32_t Window = 0x00010001;
inline constexpr std::uint32_t EditBox = 0x00010005;
inline constexpr std::uint32_t PicBox = 0x00010006;
inline constexpr std::uint32_t Button = 0x0001000B;
inline constexpr std::uint32_t CommonDlg = 0x0001001F;
inline constexpr std::uint32_t TransLabel = 0x00020005;

} // namespace base::kind
