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
    case kPicture: return picture;
    case kButtonType: return buttonType;
    case kCaption: return caption;
    case kHAlign: return hAlign;
    case kVAlign: return vAlign;
    case kFont: return font;
    default: return {};
    }
}

void ButtonSettings::set(int index, const Value& v)
{
    switch (index) {
    case kPicture: picture = asBytesValue(v); break;
    case kButtonType: buttonType = clampChoice(asInt(v), 0, 1); break;
    case kCaption: caption = asText(v); break;
    case kHAlign: hAlign = clampChoice(asInt(v), 0, 2); break;
    case kVAlign: vAlign = clampChoice(asInt(v), 0, 2); break;
    case kFont: font = asBytesValue(v); break;
    default: break;
    }
}

} // namespace core
