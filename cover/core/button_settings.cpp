/*
 * Reads, writes and reaches by property index the settings of a button. read and write walk the
 * fields in the same order, so a record written here reads back to equal settings. get and set map
 * each index from 8 to 13 to one field.
 */
#include "button_settings.h"

namespace cover::core {

base::RecordError ButtonSettings::read(base::ByteView record, ButtonSettings& out)
{
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t, ButtonSettings& s) {
        // The chain stops at the first read that fails. The lambda ignores the record's version,
        // so every version is read with this same field layout.
        return r.i32(s.buttonType) && r.i32(s.hAlign) && r.i32(s.vAlign) && base::readCountedBytes(r, s.picture)
            && base::readCountedBytes(r, s.font) && base::readCountedText(r, s.caption);
    });
}

base::Bytes ButtonSettings::write() const
{
    base::ByteWriter w;
    w.u32(kVersion);
    w.i32(buttonType);
    w.i32(hAlign);
    w.i32(vAlign);
    w.counted(picture);
    w.counted(font);
    w.counted(caption);
    return w.take();
}

base::Value ButtonSettings::get(int index) const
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

void ButtonSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kPicture: picture = base::asBytesValue(v); break;
    // Choices outside their range are pulled back in: the button type to 0..1 and both alignments
    // to 0..2.
    case kButtonType: buttonType = base::clampChoice(base::asInt(v), 0, 1); break;
    case kCaption: caption = base::asText(v); break;
    case kHAlign: hAlign = base::clampChoice(base::asInt(v), 0, 2); break;
    case kVAlign: vAlign = base::clampChoice(base::asInt(v), 0, 2); break;
    case kFont: font = base::asBytesValue(v); break;
    default: break;
    }
}

} // namespace cover::core
