// The 60-byte logical-font record that font settings hold:
//   i32 height, width, escapement, orientation, weight;
//   u8 italic, underline, strike-out, charset, out precision, clip precision,
//      quality, pitch and family; 32 bytes of face name (GBK, zero-ended;
//      whatever follows the zero is left-over and carries no meaning).
// A negative height is the character (em) height in pixels, a positive one
// the cell height; weight 400 is normal, 700 bold.
#pragma once

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cover::core {

struct FontRecord {
    static constexpr std::size_t kSize = 60;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<std::uint8_t, 32> faceBytes{};

    // A font value counts only when it is exactly 60 bytes long.
    static std::optional<FontRecord> parse(base::ByteView value);
    base::Bytes write() const;

    // The face name up to its first zero byte (GBK).
    std::string faceName() const;
    void setFaceName(const std::string& gbk); // at most 31 bytes are kept

    // The copy a control makes its font from: character set 1, output and
    // clip precision 0, proof quality 2, default pitch 0; the rest as stored.
    FontRecord prepared() const;

    bool operator==(const FontRecord&) const = default;
};

} // namespace cover::core
