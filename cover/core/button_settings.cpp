#include "button_settings.h"

namespace core {

RecordError ButtonSettings::read(ByteView record, ButtonSettings& out)
{
    out = ButtonSettings{};
    if (record.empty())
        return RecordError::None;
    ByteReader r(record);
    std::uint32_t version, type, h, v;
    if (!r.u32(version))
        return RecordError::Truncated;
    if (version > kVersion)
        return RecordError::VersionTooHigh;
    ButtonSettings s;
    if (!r.u32(type) || !r.u32(h) || !r.u32(v) || !readCountedBytes(r, s.picture) || !readCountedBytes(r, s.font)
        || !readCountedText(r, s.caption))
        return RecordError::Truncated;
    s.buttonType = static_cast<std::int32_t>(type);
    s.hAlign = static_cast<std::int32_t>(h);
    s.vAlign = static_cast<std::int32_t>(v);
    out = std::move(s);
    return RecordError::None;
}

Bytes ButtonSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    w.i32(buttonType);
    w.i32(hAlign);
    w.i32(vAlign);
    w.counted(picture);
    w.counted(font);
    w.counted(caption);
    return w.take();
}

Value ButtonSettings::get(int index) const
{
    switch (index) {
    case 8: return picture;
    case 9: return buttonType;
    case 10: return caption;
    case 11: return hAlign;
    case 12: return vAlign;
    case 13: return font;
    default: return {};
    }
}

void ButtonSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: picture = asBytesValue(v); break;
    case 9: buttonType = clampChoice(asInt(v), 0, 1); break;
    case 10: caption = asText(v); break;
    case 11: hAlign = clampChoice(asInt(v), 0, 2); break;
    case 12: vAlign = clampChoice(asInt(v), 0, 2); break;
    case 13: font = asBytesValue(v); break;
    default: break;
    }
}

} // namespace core
