#include "button_settings.h"

namespace core {

RecordError ButtonSettings::read(ByteView record, ButtonSettings& out)
{
    return readRecord(record, out, [](ByteReader& r, std::uint32_t, ButtonSettings& s) {
        return r.i32(s.buttonType) && r.i32(s.hAlign) && r.i32(s.vAlign) && readCountedBytes(r, s.picture)
            && readCountedBytes(r, s.font) && readCountedText(r, s.caption);
    });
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
