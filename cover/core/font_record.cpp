/*
 * Turns a 60-byte font value into its fields and back, and keeps the face name zero-ended within
 * its 32-byte field. prepared gives the copy a control builds its font from.
 */
#include "font_record.h"

#include <algorithm>

namespace cover::core {

std::optional<FontRecord> FontRecord::parse(base::ByteView value)
{
    // The size check lets every read below succeed, so their results go unchecked: 5 × 4 + 8 + 32
    // is 60 bytes.
    if (value.size() != kSize)
        return std::nullopt;
    base::ByteReader r(value);
    FontRecord f;
    r.i32(f.height);
    r.i32(f.width);
    r.i32(f.escapement);
    r.i32(f.orientation);
    r.i32(f.weight);
    for (std::uint8_t* b : {&f.italic, &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision, &f.clipPrecision,
                            &f.quality, &f.pitchAndFamily})
        r.u8(*b);
    base::ByteView face;
    r.take(f.faceBytes.size(), face);
    std::copy(face.begin(), face.end(), f.faceBytes.begin());
    return f;
}

base::Bytes FontRecord::write() const
{
    base::ByteWriter w;
    for (std::int32_t v : {height, width, escapement, orientation, weight})
        w.i32(v);
    for (std::uint8_t b : {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily})
        w.u8(b);
    w.bytes(faceBytes);
    return w.take();
}

std::string FontRecord::faceName() const
{
    // With no zero byte in the field, all 32 bytes form the name.
    const auto end = std::find(faceBytes.begin(), faceBytes.end(), std::uint8_t{0});
    return std::string(faceBytes.begin(), end);
}

void FontRecord::setFaceName(const std::string& gbk)
{
    faceBytes.fill(0);
    // One byte is held back, so the field always ends in zero; a 40-byte name keeps its first 31
    // bytes.
    const std::size_t n = std::min(gbk.size(), faceBytes.size() - 1);
    std::copy_n(gbk.begin(), n, faceBytes.begin());
}

FontRecord FontRecord::prepared() const
{
    FontRecord f = *this;
    f.charSet = 1;
    f.outPrecision = 0;
    f.clipPrecision = 0;
    f.quality = 2;
    f.pitchAndFamily = 0;
    return f;
}

} // namespace cover::core
